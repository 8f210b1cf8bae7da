// The colour-matrix path through the engine's entry: 16-, 24- and 32-bit images drawn through
// the brightness and contrast matrix, crops inside and past the edge, top-down sources, and
// 1-bit images rewritten unchanged. Both builds: under Wine the platform's own GDI+ draws, so
// colours are compared within a small tolerance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <ostream>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "tests/engine/colour_test_helpers.h"
#include "tests/support/adjust_call.h"
#include "tests/support/test_printers.h"

using namespace colour_tests;
using namespace test_bitmaps;

namespace {

constexpr int kTolerance = 2;  // 8-bit levels; the platform's rounding is not fixed

// hr starts as E_FAIL and the rest empty, so a run that never reached the engine cannot pass for a
// success.
struct AdjustRun {
    HRESULT hr = E_FAIL;
    ULONG64 size = 0;
    std::vector<uint8_t> file;
    ParsedBitmap parsed;
};

// Turns the crop's edges into the left, top, width and height the engine takes, so RECT{0, 0, 0,
// 0} becomes 0 x 0, the whole image. It returns void because ASSERT_TRUE needs that, and a failed
// assertion leaves only this helper: the calling test goes on.
void AdjustColourPage(const std::vector<uint8_t>& source, LONG brightness, LONG contrast, RECT crop,
                      AdjustRun* run) {
    ComPtr<IStream> in = StreamWithBytes(source);
    ComPtr<IStream> out = EmptyStream();
    run->hr = AdjustBitmapStreamCode(
        in.get(), out.get(),
        {brightness,
         contrast,
         {crop.left, crop.top, crop.right - crop.left, crop.bottom - crop.top}},
        &run->size);
    // After a failed call file and parsed stay empty, so a test must assert hr before it reads a
    // pixel.
    if (FAILED(run->hr))
        return;
    run->file = StreamBytes(out.get());
    std::string error;
    ASSERT_TRUE(ReadBitmap(run->file, &run->parsed, &error)) << error;
    EXPECT_EQ(run->size, run->file.size());
    // The output is bottom-up whatever the source's row order; a top-down source has to come out
    // with its rows turned round.
    EXPECT_FALSE(run->parsed.topDown);
}

// Whether the platform decodes `file` into `format`.
bool DecodesAs(const std::vector<uint8_t>& file, Gdiplus::PixelFormat format) {
    // Declared before decoded, so that the bitmap is destroyed first, while the session still
    // exists.
    GdiplusSession session;
    if (FAILED(session.Start()))
        return false;
    Decoded decoded;
    Decode(file, &decoded);
    // The bitmap is touched only once hr has shown success; the order of the two tests matters.
    return SUCCEEDED(decoded.hr) && decoded.bitmap->GetPixelFormat() == format;
}

// The shift binds tighter than the mask: 0x123456 with shift 8 gives 0x34. The result is signed so
// that callers can subtract two levels and take the absolute value.
int ChannelOf(uint32_t rgb, int shift) {
    return static_cast<int>(rgb >> shift & 0xFF);
}

// Compares red, green and blue on their own and never looks at bits 24 to 31, so a 32-bit pixel's
// fourth byte does not count.
void ExpectAdjusted(uint32_t got, uint32_t source, ColourMatrixTerms terms, const char* where) {
    for (int shift : {16, 8, 0}) {
        EXPECT_LE(std::abs(ChannelOf(got, shift) - ExpectedLevel(ChannelOf(source, shift), terms)),
                  kTolerance)
            << where << " channel at bit " << shift << ": source " << ChannelOf(source, shift);
    }
}

struct SettingsCase {
    const char* name;
    LONG brightness;
    LONG contrast;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.name << ": brightness " << c.brightness << ", contrast " << c.contrast;
}

struct ColourDepthCase {
    const char* name;
    int bits;
    bool topDown;
};

void PrintTo(const ColourDepthCase& c, std::ostream* out) {
    *out << c.name << ": " << c.bits << "-bit, " << (c.topDown ? "top-down" : "bottom-up");
}

class ColourPathDepths
    : public ::testing::TestWithParam<std::tuple<ColourDepthCase, SettingsCase>> {};

TEST_P(ColourPathDepths, EveryPixelGoesThroughTheMatrix) {
    const ColourDepthCase depth = std::get<0>(GetParam());
    const SettingsCase s = std::get<1>(GetParam());
    // Seven 24-bit pixels take 21 bytes, padded to 24, so a mistake in the row stride shows as
    // wrong pixels from the second stored row on.
    const LONG width = 7, height = 5;
    const std::vector<uint8_t> source = BitmapBuilder(width, height, depth.bits)
                                            .TopDown(depth.topDown)
                                            .Resolution(11811, 11811)
                                            .Fill(SpreadRgb)
                                            .Build();
    AdjustRun run;
    AdjustColourPage(source, s.brightness, s.contrast, RECT{0, 0, 0, 0}, &run);
    ASSERT_HR_EQ(run.hr, S_OK);
    EXPECT_EQ(run.parsed.info.biBitCount, depth.bits);
    EXPECT_EQ(run.parsed.width, width);
    EXPECT_EQ(run.parsed.height, height);
    // GDI+ gives resolution in dots per inch, and 11811 pixels per metre is just under 300, so a
    // conversion there and back may move the value by one.
    EXPECT_NEAR(run.parsed.info.biXPelsPerMeter, 11811, 1);
    const ColourMatrixTerms terms = ColourMatrixTermsFor(s.brightness, s.contrast);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            ExpectAdjusted(run.parsed.PixelAt(x, y) & 0xFFFFFF, SpreadRgb(x, y), terms, "pixel");
}

INSTANTIATE_TEST_SUITE_P(
    DepthsAndSettings, ColourPathDepths,
    ::testing::Combine(::testing::Values(ColourDepthCase{"Bits24", 24, false},
                                         ColourDepthCase{"Bits24TopDown", 24, true},
                                         ColourDepthCase{"Bits32", 32, false}),
                       ::testing::Values(SettingsCase{"Neutral", 0, 0},
                                         SettingsCase{"ContrastUp", 0, 500},
                                         SettingsCase{"BrighterLessContrast", 300, -200},
                                         SettingsCase{"DarkestFullContrast", -1000, 1000})),
    test_printers::CaseName());

TEST(ColourPath, SixteenBitImagesKeepTheirFormat) {
    // 5-bit channels: the drawn level is compared after it is cut back to 5 bits.
    for (bool masks565 : {false, true}) {
        BitmapBuilder builder(6, 4, 16);
        if (masks565)
            builder.BitFields(0xF800, 0x07E0, 0x001F);
        // Bit 15 stays clear so that one pattern suits both layouts. At x = 5, y = 3 the sum is
        // 0xCDEB, cut to 0x4DEB.
        const auto value = [](LONG x, LONG y) {
            return static_cast<uint32_t>((x * 0x1357 + y * 0x2468) & 0x7FFF);
        };
        const std::vector<uint8_t> source = builder.Fill(value).Build();
        if (!DecodesAs(source, masks565 ? PixelFormat16bppRGB565 : PixelFormat16bppRGB555)) {
            // Written with the source's depth, pixels of another format would not read back.
            std::cout << "[ SKIPPED  ] this platform decodes " << (masks565 ? "565" : "555")
                      << " pixels into another format\n";
            // Goes on to the other layout; GTEST_SKIP would leave the whole test.
            continue;
        }
        AdjustRun run;
        AdjustColourPage(source, 200, 300, RECT{0, 0, 0, 0}, &run);
        ASSERT_HR_EQ(run.hr, S_OK) << masks565;
        // A 16-bit BI_RGB file means 555 by definition, so only 565 needs its masks written out.
        EXPECT_EQ(run.parsed.info.biCompression, masks565 ? BI_BITFIELDS : BI_RGB);
        if (masks565) {
            EXPECT_EQ(run.parsed.masks, (std::vector<DWORD>{0xF800, 0x07E0, 0x001F}));
        }
        const ColourMatrixTerms terms = ColourMatrixTermsFor(200, 300);
        for (LONG y = 0; y < 4; ++y) {
            for (LONG x = 0; x < 6; ++x) {
                const uint32_t in = value(x, y) & (masks565 ? 0xFFFF : 0x7FFF);
                const uint32_t out = run.parsed.PixelAt(x, y);
                // Blue is the low 5 bits in both layouts.
                const int blueIn = static_cast<int>(in & 31);
                // Widens 5 bits to 8 by repeating the top bits at the bottom, so that 31 becomes
                // 255 and not 248; 17 becomes 136 | 4 = 140. The matrix result is then cut back to
                // 5 bits.
                const int expected = ExpectedLevel(blueIn << 3 | blueIn >> 2, terms) >> 3;
                // One 5-bit step is allowed, since a small 8-bit difference can cross a boundary:
                // 136 gives 17 but 135 gives 16.
                EXPECT_LE(std::abs(static_cast<int>(out & 31) - expected), 1)
                    << masks565 << " at " << x << "," << y;
            }
        }
    }
}

// Output pixel (0, 0) must be source pixel (2, 1) in both row orders. Counting the top from the
// first stored row of the bottom-up file would start at displayed row 5 instead of 1.
TEST(ColourPath, CropInsideTakesTheRegionFromTheDisplayedTop) {
    for (bool topDown : {false, true}) {
        const std::vector<uint8_t> source =
            BitmapBuilder(9, 7, 24).TopDown(topDown).Fill(SpreadRgb).Build();
        AdjustRun run;
        AdjustColourPage(source, 0, 0, Region(2, 1, 4, 3), &run);
        ASSERT_HR_EQ(run.hr, S_OK);
        // The sizes are asserted, not just expected, because the loops below read pixels by these
        // bounds.
        ASSERT_EQ(run.parsed.width, 4);
        ASSERT_EQ(run.parsed.height, 3);
        const ColourMatrixTerms terms = ColourMatrixTermsFor(0, 0);
        for (LONG y = 0; y < 3; ++y)
            for (LONG x = 0; x < 4; ++x)
                ExpectAdjusted(run.parsed.PixelAt(x, y), SpreadRgb(2 + x, 1 + y), terms, "cropped");
    }
}

TEST(ColourPath, CropPastTheEdgeLeavesTheUndrawnPartZero) {
    const std::vector<uint8_t> source = BitmapBuilder(7, 5, 24).Fill(SpreadRgb).Build();
    AdjustRun run;
    // The driver keeps the crop's size (capped to the image's) but not its offset.
    AdjustColourPage(source, 0, 0, Region(5, 3, 4, 4), &run);
    ASSERT_HR_EQ(run.hr, S_OK);
    ASSERT_EQ(run.parsed.width, 4);
    ASSERT_EQ(run.parsed.height, 4);
    const ColourMatrixTerms terms = ColourMatrixTermsFor(0, 0);
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 4; ++x) {
            // The page is 7 x 5, so only output columns 0 and 1 of rows 0 and 1 lie on it: 4
            // pixels are drawn and the other 12 must be zero.
            if (5 + x < 7 && 3 + y < 5)
                ExpectAdjusted(run.parsed.PixelAt(x, y), SpreadRgb(5 + x, 3 + y), terms, "drawn");
            else
                EXPECT_EQ(run.parsed.PixelAt(x, y), 0u) << x << "," << y;
        }
    }
}

TEST(ColourPath, OneBitImagesAreRewrittenUnadjusted) {
    const auto value = [](LONG x, LONG y) { return static_cast<uint32_t>((x ^ y) & 1); };
    const std::vector<uint8_t> source =
        BitmapBuilder(13, 6, 1).Resolution(2835, 3780).Fill(value).Build();
    AdjustRun run;
    // Strong settings on purpose: had the matrix been applied, the pixels could hardly all match
    // the source.
    AdjustColourPage(source, 800, -900, RECT{0, 0, 0, 0}, &run);
    ASSERT_HR_EQ(run.hr, S_OK);
    // The two resolutions differ, so swapping them would show, and they are compared exactly
    // because this page is expected back unchanged.
    EXPECT_EQ(run.parsed.info.biXPelsPerMeter, 2835);
    EXPECT_EQ(run.parsed.info.biYPelsPerMeter, 3780);
    // 14 bytes of file header, 40 of info header and 8 for two palette entries make 62; 13 one-bit
    // pixels pad to 4 bytes a row, for 6 rows.
    EXPECT_EQ(run.size, 62u + 4 * 6);
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 13; ++x)
            EXPECT_EQ(run.parsed.PixelAt(x, y), value(x, y));
}

TEST(ColourPath, AnUndecodableSourceWritesNothing) {
    std::vector<uint8_t> source = BitmapBuilder(4, 4, 24).Fill(SpreadRgb).Build();
    source[0] = 'X';  // not a bitmap file
    ComPtr<IStream> in = StreamWithBytes(source);
    ComPtr<IStream> out = EmptyStream();
    // A marker value: finding it again proves that the failed call left the caller's size alone,
    // which a starting value of 0 could not tell from a size of 0 written.
    ULONG64 size = 4242;
    EXPECT_HR_FAILED(AdjustBitmapStreamCode(in.get(), out.get(), {0, 0}, &size));
    EXPECT_EQ(size, 4242u);
    EXPECT_EQ(StreamSize(out.get()), 0u);
}

}  // namespace
