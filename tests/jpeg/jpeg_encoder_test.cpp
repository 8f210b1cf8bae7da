// The baseline writer on pages whose blocks are busy (not the flat blocks of jpeg_page_test):
// at quantiser 1 every block comes back within a level or two of what was coded, whether its
// coefficients were packed into its place after the first pass (few, or some wider than a
// byte) or were too many to pack and were transformed again; and the same bytes in every
// build.
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "engine/jpeg/jpeg_decoder.h"
#include "engine/jpeg/jpeg_encoder.h"
#include "tests/jpeg/jpeg_builder.h"
#include "tests/support/test_printers.h"

namespace {

// Block kinds across the page, one per block in turn: flat, a hard vertical edge (a few
// coefficients, most wider than a byte), a soft texture (dozens of small ones), noise (too
// many to pack).
int BusySample(int c, int x, int y) {
    const int kind = (x / 8 + y / 8 * 3 + c) % 4;
    switch (kind) {
        case 0:
            return 100 + 40 * c;
        case 1:
            return x % 8 < 4 ? 0 : 255;
        case 2:
            return 128 + (x * 7 + y * 5) % 9 - 4 + ((x ^ y) & 1) * 6;
        default: {
            uint32_t h = static_cast<uint32_t>(x) * 73856093u ^
                         static_cast<uint32_t>(y) * 19349663u ^
                         static_cast<uint32_t>(c) * 83492791u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            return static_cast<int>(h & 0xFF);
        }
    }
}

struct BusyPageCase {
    const char* name;
    int components;
    int sampling;  // the first component's; the others 1x1
    int width, height;
    size_t size;
    uint64_t digest;
};

void PrintTo(const BusyPageCase& page, std::ostream* os) {
    *os << page.name;
}

class JpegEncoderBusyTest : public ::testing::TestWithParam<BusyPageCase> {};

TEST_P(JpegEncoderBusyTest, CodesEveryKindOfBlockAsItsSamples) {
    const BusyPageCase& page = GetParam();
    JpegRecipe recipe;
    recipe.components = page.components;
    recipe.sampling[0] = page.sampling;
    recipe.width = page.width;
    recipe.height = page.height;
    const std::vector<uint8_t> shape = BuildJpeg(recipe);
    jpeg::Frame frame;
    ASSERT_FALSE(jpeg::CheckJpegFile(shape.data(), shape.size(), &frame).Refused());
    for (int c = 0; c < frame.count; ++c)
        for (int z = 0; z < 64; ++z)
            frame.quant[c].values[z] = 1;
    jpeg::Planes planes;
    ASSERT_TRUE(jpeg::AllocatePlanes(frame, &planes));
    for (int c = 0; c < frame.count; ++c)
        for (size_t y = 0; y < planes.plane[c].rows; ++y)
            for (size_t x = 0; x < planes.plane[c].stride; ++x)
                planes.plane[c].Row(y)[x] =
                    static_cast<BYTE>(BusySample(c, static_cast<int>(x), static_cast<int>(y)));
    std::vector<std::vector<BYTE>> coded(frame.count);
    for (int c = 0; c < frame.count; ++c)
        for (size_t y = 0; y < frame.components[c].height; ++y)
            coded[c].insert(coded[c].end(), planes.plane[c].Row(y),
                            planes.plane[c].Row(y) + frame.components[c].width);

    ByteBuilder out;
    ASSERT_HR_EQ(jpeg::EncodeJpeg(shape.data(), shape.size(), frame, &planes, &out), S_OK);
    const std::vector<BYTE> written(out.data(), out.data() + out.size());
    jpeg::Frame back;
    jpeg::Refusal refusal = jpeg::CheckJpegFile(written.data(), written.size(), &back);
    ASSERT_FALSE(refusal.Refused()) << page.name << ": " << refusal.check;
    jpeg::Planes decoded;
    ASSERT_HR_EQ(jpeg::DecodeJpeg(written.data(), written.size(), back, &decoded, &refusal), S_OK);
    ASSERT_FALSE(refusal.Refused()) << page.name << ": " << refusal.check;
    for (int c = 0; c < frame.count; ++c) {
        const jpeg::Component& k = frame.components[c];
        int worst = 0, atX = 0, atY = 0;
        for (uint32_t y = 0; y < k.height; ++y)
            for (uint32_t x = 0; x < k.width; ++x) {
                const int d = std::abs(decoded.plane[c].Row(y)[x] - coded[c][y * k.width + x]);
                if (d > worst) {
                    worst = d;
                    atX = static_cast<int>(x);
                    atY = static_cast<int>(y);
                }
            }
        EXPECT_LE(worst, 2) << page.name << ", component " << c << ": sample (" << atX << ", "
                            << atY << ") off by " << worst;
    }
    EXPECT_EQ(written.size(), page.size) << page.name;
    EXPECT_EQ(JpegDigest(written), page.digest) << page.name;
}

// Sizes and digests as the writer gave them before it packed coefficients.
INSTANTIATE_TEST_SUITE_P(
    Pages, JpegEncoderBusyTest,
    ::testing::Values(BusyPageCase{"Grey", 1, 0x11, 64, 24, 910, 2120231855641067393ull},
                      BusyPageCase{"GreyOddSize", 1, 0x11, 45, 13, 507, 4256770207405283186ull},
                      BusyPageCase{"Colour420OddSize", 3, 0x22, 45, 29, 1389,
                                   4406688711401926610ull},
                      BusyPageCase{"Colour422", 3, 0x21, 48, 16, 979, 8122706184589525035ull}),
    [](const ::testing::TestParamInfo<BusyPageCase>& info) { return info.param.name; });

}  // namespace
