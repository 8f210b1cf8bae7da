// The test bitmap builder and reader agree with each other and with the file layout, so that
// the engine's tests can trust what they build and what they read back.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/bitmap_builder.h"
#include "tests/support/test_printers.h"

using namespace test_bitmaps;

namespace {

// Builds small bitmaps with the test builder and checks them through ReadBitmap, and in places at
// fixed byte offsets, where a mistake shared by builder and reader would still show. One
// parameterised test takes each listed depth through both row orders; the single tests cover
// stored row order, bit field masks, edited headers and a shortened file.
struct BuilderDepthCase {
    const char* name;
    int bits;
    uint32_t maxValue;
    // Bytes in a row of 5 pixels, rounded up to a multiple of 4: at 24 bits 15 becomes 16, at 1
    // bit a single byte becomes 4.
    size_t strideFor5;
};

void PrintTo(const BuilderDepthCase& c, std::ostream* out) {
    *out << c.name << ": " << c.bits << "-bit, values up to 0x" << std::hex << std::uppercase
         << c.maxValue << std::dec << std::nouppercase << ", " << c.strideFor5
         << "-byte rows at width 5";
}

class BitmapBuilderDepths : public ::testing::TestWithParam<BuilderDepthCase> {};

TEST_P(BitmapBuilderDepths, RoundTripsPixelsInDisplayedOrderBothRowOrders) {
    const BuilderDepthCase c = GetParam();
    for (bool topDown : {false, true}) {
        // Unsigned products wrap, and the mask keeps what the depth can hold. Both factors are
        // odd, so at 1 bit this is (x + y) & 1, a chequerboard.
        auto value = [&](LONG x, LONG y) {
            return (static_cast<uint32_t>(x) * 0x9E3779B1u +
                    static_cast<uint32_t>(y) * 0x85EBCA77u) &
                   c.maxValue;
        };
        const std::vector<uint8_t> file =
            BitmapBuilder(5, 3, c.bits).TopDown(topDown).Resolution(3780, 2835).Fill(value).Build();
        ParsedBitmap parsed;
        std::string error;
        ASSERT_TRUE(ReadBitmap(file, &parsed, &error)) << error;
        EXPECT_EQ(parsed.stride, c.strideFor5);
        // A negative height marks rows stored from the top down.
        EXPECT_EQ(parsed.info.biHeight, topDown ? -3 : 3);
        EXPECT_EQ(parsed.info.biSizeImage, c.strideFor5 * 3);
        EXPECT_EQ(static_cast<DWORD>(parsed.file.bfSize), file.size());
        EXPECT_EQ(parsed.info.biXPelsPerMeter, 3780);
        EXPECT_EQ(parsed.palette.size(), c.bits <= 8 ? (1u << c.bits) : 0u);
        // The same x and y must give the same value in both row orders, so a reader that ignored
        // the order would fail here.
        for (LONG y = 0; y < 3; ++y)
            for (LONG x = 0; x < 5; ++x)
                EXPECT_EQ(parsed.PixelAt(x, y), value(x, y)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(AllDepths, BitmapBuilderDepths,
                         ::testing::Values(BuilderDepthCase{"1bit", 1, 1, 4},
                                           BuilderDepthCase{"4bit", 4, 15, 4},
                                           BuilderDepthCase{"8bit", 8, 255, 8},
                                           BuilderDepthCase{"16bit", 16, 0xFFFF, 12},
                                           BuilderDepthCase{"24bit", 24, 0xFFFFFF, 16},
                                           BuilderDepthCase{"32bit", 32, 0xFFFFFFFF, 20}),
                         test_printers::CaseName());

TEST(BitmapBuilder, BottomUpStoresTheBottomRowFirst) {
    const std::vector<uint8_t> file =
        GreyBitmap(4, 2, [](LONG, LONG y) { return y == 0 ? 10 : 20; });
    const uint32_t offBits = ReadLe32(file, 10);
    // File header, info header and 256 palette entries of 4 bytes: 1078 in all.
    EXPECT_EQ(offBits, 14u + 40u + 1024u);
    EXPECT_EQ(file[offBits], 20);      // stored row 0 = displayed bottom row
    // Four 8-bit pixels fill a row without padding, so the next one starts 4 bytes on.
    EXPECT_EQ(file[offBits + 4], 10);  // stored row 1 = displayed top row
}

TEST(BitmapBuilder, BitFieldsMasksFollowTheInfoHeader) {
    const std::vector<uint8_t> file =
        BitmapBuilder(2, 1, 16).BitFields(0xF800, 0x07E0, 0x001F).Build();
    ParsedBitmap parsed;
    ASSERT_TRUE(ReadBitmap(file, &parsed, nullptr));
    EXPECT_EQ(parsed.info.biCompression, BI_BITFIELDS);
    // Stops the test here, as the next line indexes the masks.
    ASSERT_EQ(parsed.masks.size(), 3u);
    EXPECT_EQ(parsed.masks[0], 0xF800u);
    // The three 4-byte masks push the pixels back by 12 bytes.
    EXPECT_EQ(static_cast<DWORD>(parsed.file.bfOffBits), 14u + 40u + 12u);
}

TEST(BitmapBuilder, HeaderEditsChangeOnlyTheHeaders) {
    const std::vector<uint8_t> file =
        BitmapBuilder(5, 2, 8)
            .PaddingByte(0xEE)
            .EditHeaders([](BITMAPFILEHEADER&, BITMAPINFOHEADER& info) {
                info.biSizeImage = 0;
                info.biHeight = 0;
            })
            .Build();
    // Offsets in the file: 14 bytes of file header, then biSizeImage at 20 and biHeight at 8 in
    // the info header.
    EXPECT_EQ(ReadLe32(file, 34), 0u);
    EXPECT_EQ(ReadLe32(file, 22), 0u);
    // Two 8-byte rows are still there although the header now says height 0.
    EXPECT_EQ(file.size(), 1078u + 16u);
    // Five pixels take bytes 0 to 4 of the row, so byte 5 is the first padding byte.
    EXPECT_EQ(file[1078 + 5], 0xEE);
    ParsedBitmap parsed;
    EXPECT_FALSE(ReadBitmap(file, &parsed, nullptr));
}

TEST(BitmapBuilder, ReaderRefusesTruncatedFiles) {
    std::vector<uint8_t> file = GreyBitmap(4, 4, [](LONG, LONG) { return 1; });
    // One byte less leaves the headers and palette whole and only the last row short.
    file.resize(file.size() - 1);
    ParsedBitmap parsed;
    std::string error;
    EXPECT_FALSE(ReadBitmap(file, &parsed, &error));
    EXPECT_EQ(error, "pixel rows past the end");
}

}  // namespace
