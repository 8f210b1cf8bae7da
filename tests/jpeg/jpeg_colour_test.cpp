// The colour page's conversion eight samples at a time (SSE2) against the one-at-a-time form
// (YccToRgb, the table on R, G and B, RgbToYcc): every Y and Cb against a spread of Cr, through
// tables that leave the levels, clip them hard and scramble them.
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/colour_matrix_path.h"
#include "engine/jpeg/jpeg_adjust_planes.h"
#include "engine/jpeg/jpeg_colour_sse2.h"

#if defined(TAMOSCN_JPEG_COLOUR_SSE2)

namespace {

struct ColourTableCase {
    const char* name;
    void (*make)(BYTE table[256]);
};

const ColourTableCase kColourTableCases[] = {
    {"Identity",
     [](BYTE t[256]) {
         for (int i = 0; i < 256; ++i)
             t[i] = static_cast<BYTE>(i);
     }},
    {"Brightness150Contrast300",
     [](BYTE t[256]) { BuildColourLevelTable(ColourMatrixTermsFor(150, 300), t); }},
    {"ContrastMinus500",
     [](BYTE t[256]) { BuildColourLevelTable(ColourMatrixTermsFor(0, -500), t); }},
    {"Scrambled",
     [](BYTE t[256]) {
         std::mt19937 random(7);
         for (int i = 0; i < 256; ++i)
             t[i] = static_cast<BYTE>(random());
     }},
};

void PrintTo(const ColourTableCase& k, std::ostream* os) {
    *os << k.name;
}

class JpegColourRowTest : public ::testing::TestWithParam<ColourTableCase> {};

TEST_P(JpegColourRowTest, GivesTheOneAtATimeFormsSamples) {
    const ColourTableCase& k = GetParam();
    BYTE table[256];
    k.make(table);
    // One row per Cr: every (Y, Cb) pair, and 3 samples past a multiple of 8 for the caller.
    constexpr size_t kWidth = 256 * 256 + 3;
    std::vector<BYTE> y(kWidth), cb(kWidth), cr(kWidth);
    for (int red = 0; red < 256; red += red < 250 ? 7 : 1) {
        for (size_t x = 0; x < kWidth; ++x) {
            y[x] = static_cast<BYTE>(x % 256);
            cb[x] = static_cast<BYTE>(x / 256 % 256);
            cr[x] = static_cast<BYTE>(red);
        }
        const size_t done = jpeg::AdjustYccRowSse2(y.data(), cb.data(), cr.data(), kWidth, table);
        ASSERT_EQ(done, kWidth / 8 * 8) << k.name;
        for (size_t x = 0; x < done; ++x) {
            BYTE rgb[3], ycc[3];
            jpeg::YccToRgb(static_cast<int>(x % 256), static_cast<int>(x / 256 % 256), red, rgb);
            jpeg::RgbToYcc(table[rgb[0]], table[rgb[1]], table[rgb[2]], ycc);
            ASSERT_TRUE(y[x] == ycc[0] && cb[x] == ycc[1] && cr[x] == ycc[2])
                << k.name << ": Y " << x % 256 << ", Cb " << x / 256 % 256 << ", Cr " << red
                << " gave " << int{y[x]} << ", " << int{cb[x]} << ", " << int{cr[x]} << " against "
                << int{ycc[0]} << ", " << int{ycc[1]} << ", " << int{ycc[2]};
        }
        for (size_t x = done; x < kWidth; ++x)
            ASSERT_EQ(cr[x], red) << k.name << ": sample " << x << " past the vector part";
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, JpegColourRowTest, ::testing::ValuesIn(kColourTableCases),
                         [](const ::testing::TestParamInfo<ColourTableCase>& info) {
                             return info.param.name;
                         });

}  // namespace

#endif
