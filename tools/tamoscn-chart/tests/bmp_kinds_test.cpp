// Every pixel kind the chart reads, in both row orders: a 2 x 2 file of each, whose four pixels
// differ in every channel, decoded to the RGB levels the kind's palette or masks give.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tamoscn-chart/bmp_codec.h"
#include "tools/tamoscn-chart/tests/bmp_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct KindCase {
    const char* name;
    uint16_t bits;
    uint32_t compression;  // 0 plain, 3 bit fields
    uint32_t coloursUsed;
    Bytes extra;      // masks or palette
    Bytes topRow;     // stored bytes of the top row, padded to 4
    Bytes bottomRow;  // and of the bottom row
    Bytes expected;   // RGB of top-left, top-right, bottom-left, bottom-right
};

Bytes Le32s(std::initializer_list<uint32_t> words) {
    Bytes out;
    for (uint32_t w : words)
        chart_test::Put32(out, w);
    return out;
}

// Two 16-bit pixels and their padding.
Bytes Pair16(uint16_t left, uint16_t right) {
    return {uint8_t(left), uint8_t(left >> 8), uint8_t(right), uint8_t(right >> 8)};
}

// Palette entries 0 and 1 (blue, green, red, 0), and the levels they give.
const Bytes kTwoColours = {10, 20, 30, 0, 200, 100, 50, 0};
const Bytes kIndexedExpected = {50, 100, 200, 30, 20, 10, 30, 20, 10, 50, 100, 200};
// 16 bits: 31 and 63 are full scale; 16 of 31 is 132, 32 of 63 is 130.
const Bytes k555Expected = {255, 0, 0, 0, 255, 132, 0, 0, 255, 132, 132, 0};
const Bytes k565Expected = {255, 0, 0, 0, 255, 132, 0, 0, 255, 132, 130, 0};
const Bytes kTrueColourExpected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

std::vector<KindCase> KindCases() {
    return {
        {"1bit_palette", 1, 0, 2, kTwoColours, {0x80, 0, 0, 0}, {0x40, 0, 0, 0}, kIndexedExpected},
        {"4bit_palette", 4, 0, 2, kTwoColours, {0x10, 0, 0, 0}, {0x01, 0, 0, 0}, kIndexedExpected},
        {"8bit_palette", 8, 0, 2, kTwoColours, {1, 0, 0, 0}, {0, 1, 0, 0}, kIndexedExpected},
        {"16bit_555_plain",
         16,
         0,
         0,
         {},
         Pair16(0x7C00, 0x03F0),
         Pair16(0x001F, 0x4200),
         k555Expected},
        {"16bit_555_fields", 16, 3, 0, Le32s({0x7C00, 0x03E0, 0x001F}), Pair16(0x7C00, 0x03F0),
         Pair16(0x001F, 0x4200), k555Expected},
        {"16bit_565_fields", 16, 3, 0, Le32s({0xF800, 0x07E0, 0x001F}), Pair16(0xF800, 0x07F0),
         Pair16(0x001F, 0x8400), k565Expected},
        {"24bit",
         24,
         0,
         0,
         {},
         {3, 2, 1, 6, 5, 4, 0, 0},
         {9, 8, 7, 12, 11, 10, 0, 0},
         kTrueColourExpected},
        {"32bit_plain",
         32,
         0,
         0,
         {},
         {3, 2, 1, 99, 6, 5, 4, 99},
         {9, 8, 7, 99, 12, 11, 10, 99},
         kTrueColourExpected},
        {"32bit_bgr_fields",
         32,
         3,
         0,
         Le32s({0xFF0000, 0xFF00, 0xFF}),
         {3, 2, 1, 99, 6, 5, 4, 99},
         {9, 8, 7, 99, 12, 11, 10, 99},
         kTrueColourExpected},
        {"32bit_xbgr_fields",
         32,
         3,
         0,
         Le32s({0xFF, 0xFF00, 0xFF0000}),
         {1, 2, 3, 99, 4, 5, 6, 99},
         {7, 8, 9, 99, 10, 11, 12, 99},
         kTrueColourExpected},
    };
}

std::string RgbText(const Bytes& levels) {
    std::ostringstream text;
    for (size_t i = 0; i + 2 < levels.size(); i += 3)
        text << (i ? " " : "") << "(" << int(levels[i]) << "," << int(levels[i + 1]) << ","
             << int(levels[i + 2]) << ")";
    return text.str();
}

TEST(BmpKinds, EveryKindDecodesInBothRowOrders) {
    for (const KindCase& c : KindCases()) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (topDown ? "_top_down" : "_bottom_up"));
            chart_test::BmpFields f;
            f.width = 2;
            f.height = topDown ? -2 : 2;
            f.bits = c.bits;
            f.compression = c.compression;
            f.coloursUsed = c.coloursUsed;
            Bytes pixels = topDown ? c.topRow : c.bottomRow;
            const Bytes& second = topDown ? c.bottomRow : c.topRow;
            pixels.insert(pixels.end(), second.begin(), second.end());
            const Bytes file = chart_test::MakeBmp(f, c.extra, pixels);

            chart::Raster image;
            chart::BmpInfo info;
            std::string error;
            ASSERT_TRUE(chart::DecodeBmp(file.data(), file.size(), &image, &info, &error)) << error;
            EXPECT_EQ(info.bits, c.bits);
            EXPECT_EQ(info.topDown, topDown);
            EXPECT_EQ(image.width, 2);
            EXPECT_EQ(image.height, 2);
            EXPECT_EQ(RgbText(image.pixels), RgbText(c.expected));
        }
    }
}

}  // namespace
