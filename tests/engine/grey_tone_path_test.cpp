// The grey tone path end to end through AdjustBitmapStream: the file written, its orientation,
// the crop, and the headers it refuses. Both builds (streams from CreateStreamOnHGlobal).
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include <vector>

#include <gtest/gtest.h>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "engine/grey_row_map.h"
#include "tests/engine/grey_pixel_buffer.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/sentinels.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

using namespace test_bitmaps;

namespace {

// Builds 8-bit bitmaps in memory, runs them through the engine and compares what comes out, byte
// by byte or pixel by pixel. AdjustGreyPage does the run and hands back the HRESULT, the size told
// and the bytes written. A test then reads fixed file offsets, or passes the bytes to Parse and
// asks for pixels by displayed position. Gradient supplies source levels and Brighter predicts
// them after a brightness of 200. Later tests call AdjustGreyPixels and WriteGreyBitmap directly,
// to pin their refusals and their agreement with the streamed file.
struct Result {
    HRESULT hr = E_FAIL;
    // Stays at the sentinel unless the call stores a size, so a test can tell a size left alone
    // from a size set to 0.
    ULONG64 size = kSentinelSize;
    std::vector<uint8_t> file;
};

// Leaving out the crop selects the whole image. The output stream is read back whatever the
// HRESULT, because the refusal tests need to see that nothing was written. If a stream can't be
// created the result keeps E_FAIL, so an expected S_OK can't pass by accident.
Result AdjustGreyPage(const std::vector<uint8_t>& source, LONG brightness, LONG contrast,
                      Crop crop = {}) {
    Result result;
    ComPtr<IStream> in = StreamWithBytes(source);
    ComPtr<IStream> out = EmptyStream();
    if (!in || !out)
        return result;
    result.hr =
        AdjustBitmapStreamCode(in.get(), out.get(), {brightness, contrast, crop}, &result.size);
    result.file = StreamBytes(out.get());
    return result;
}

// A file that can't be read is recorded with EXPECT, not ASSERT, since gtest's fatal macros only
// work in functions returning void. The caller therefore carries on with whatever was parsed,
// which is why several tests assert the width and height before they loop over pixels.
ParsedBitmap Parse(const std::vector<uint8_t>& file) {
    ParsedBitmap parsed;
    std::string error;
    EXPECT_TRUE(ReadBitmap(file, &parsed, &error)) << error;
    return parsed;
}

// Gives a different level to each pixel while x and y are below 16, so a shifted, flipped or
// transposed image can't match. Pixel (3, 2) is 2 x 16 + 3 = 35. From x = 16 on values repeat:
// (16, 0) equals (0, 1).
uint8_t Gradient(LONG x, LONG y) {
    return static_cast<uint8_t>(y * 16 + x);
}

// 1.2 x i truncated, 255 from 213 on: the table for brightness 200, contrast 0.
uint8_t Brighter(uint8_t i) {
    return static_cast<uint8_t>(i * 12 / 10 > 255 ? 255 : i * 12 / 10);
}

// The pixels start at 1078 = 14 bytes of file header + 40 of info header + 256 palette entries of
// 4 bytes. A row of 5 pixels is rounded up to a multiple of 4, so it takes 8 bytes and the three
// rows take 24.
TEST(GreyTonePath, WidthFiveGivesStrideEightAndTheFileLayout) {
    const std::vector<uint8_t> source = BitmapBuilder(5, 3, 8)
                                            .PaddingByte(0xEE)
                                            .Resolution(3780, 2835)
                                            .Fill([](LONG x, LONG y) { return Gradient(x, y); })
                                            .Build();
    // With brightness and contrast both 0 the table is the identity, so stored levels can be
    // compared with Gradient directly.
    const Result r = AdjustGreyPage(source, 0, 0);
    ASSERT_HR_EQ(r.hr, S_OK);
    EXPECT_EQ(r.size, 1078u + 8u * 3u);
    ASSERT_EQ(r.file.size(), 1078u + 8u * 3u);

    EXPECT_EQ(ReadLe16(r.file, 0), 0x4D42);
    EXPECT_EQ(ReadLe32(r.file, 2), 1078u + 24u);  // bfSize
    EXPECT_EQ(ReadLe32(r.file, 6), 0u);           // reserved
    EXPECT_EQ(ReadLe32(r.file, 10), 1078u);       // bfOffBits
    EXPECT_EQ(ReadLe32(r.file, 14), 40u);         // biSize
    EXPECT_EQ(ReadLe32(r.file, 18), 5u);          // biWidth
    // A negative height is how a bitmap declares its rows top-down, so the value is read as
    // signed.
    EXPECT_EQ(static_cast<int32_t>(ReadLe32(r.file, 22)), -3);
    EXPECT_EQ(ReadLe16(r.file, 26), 1);    // biPlanes
    EXPECT_EQ(ReadLe16(r.file, 28), 8);    // biBitCount
    EXPECT_EQ(ReadLe32(r.file, 30), 0u);   // biCompression
    EXPECT_EQ(ReadLe32(r.file, 34), 24u);  // biSizeImage
    EXPECT_EQ(ReadLe32(r.file, 38), 3780u);
    EXPECT_EQ(ReadLe32(r.file, 42), 2835u);
    EXPECT_EQ(ReadLe32(r.file, 46), 256u);  // biClrUsed
    for (int i = 0; i < 256; ++i) {
        // Each entry holds blue, green and red equal to its index and a reserved byte of 0. Entry
        // 200 reads as 0x00C8C8C8.
        EXPECT_EQ(ReadLe32(r.file, 54 + 4 * i), static_cast<uint32_t>(i * 0x010101)) << i;
    }
    // Rows as stored: top-down, 5 pixels then 3 zero bytes (not the source's padding).
    for (LONG y = 0; y < 3; ++y) {
        for (LONG j = 0; j < 8; ++j) {
            EXPECT_EQ(r.file[1078 + 8 * y + j], j < 5 ? Gradient(j, y) : 0) << j << "," << y;
        }
    }
}

// The resolution and biClrImportant are carried over, even a negative resolution, while the plane
// count, the colour count and the palette are written afresh. The 100 red source entries must
// leave no trace: entry 200 lies beyond them and still comes out as grey 200.
TEST(GreyTonePath, HeaderFieldsComeFromTheSourceButTheOnesThatDescribeTheFile) {
    const std::vector<uint8_t> source =
        BitmapBuilder(4, 2, 8)
            .Resolution(-5, 123456)
            .Palette(std::vector<RGBQUAD>(100, RGBQUAD{0, 0, 255, 0}))  // a red palette
            .EditHeaders([](BITMAPFILEHEADER&, BITMAPINFOHEADER& info) {
                info.biClrImportant = 7;
                info.biPlanes = 3;
            })
            .Build();
    const Result r = AdjustGreyPage(source, 0, 0);
    ASSERT_HR_EQ(r.hr, S_OK);
    const ParsedBitmap out = Parse(r.file);
    EXPECT_EQ(out.info.biClrUsed, 256u);
    EXPECT_EQ(out.info.biClrImportant, 7u);
    EXPECT_EQ(out.info.biPlanes, 1);  // one plane is what is written
    EXPECT_EQ(out.info.biXPelsPerMeter, -5);
    EXPECT_EQ(out.info.biYPelsPerMeter, 123456);
    EXPECT_EQ(out.palette[200].rgbRed, 200);
    EXPECT_EQ(out.palette[200].rgbBlue, 200);
}

// The parameter is true for a source stored top-down and false for one stored bottom-up.
class GreyOrientation : public ::testing::TestWithParam<bool> {};

TEST_P(GreyOrientation, OutputShowsTheSourceTheRightWayUp) {
    const bool topDown = GetParam();
    const std::vector<uint8_t> source = GreyBitmap(7, 5, Gradient, topDown);
    // Brightness 200 makes the test cover the mapping and the row order together. The highest
    // source level is 4 x 16 + 6 = 70, which maps to 84, so nothing saturates and the rows remain
    // distinct.
    const Result r = AdjustGreyPage(source, 200, 0);
    ASSERT_HR_EQ(r.hr, S_OK);
    const ParsedBitmap out = Parse(r.file);
    EXPECT_TRUE(out.topDown);
    ASSERT_EQ(out.width, 7);
    ASSERT_EQ(out.height, 5);
    for (LONG y = 0; y < 5; ++y)
        for (LONG x = 0; x < 7; ++x)
            EXPECT_EQ(out.PixelAt(x, y), Brighter(Gradient(x, y))) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(BothRowOrders, GreyOrientation, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TopDown" : "BottomUp"; });

TEST(GreyTonePath, BottomUpSourceRowsAreWrittenInReverseStoredOrder) {
    // The byte-exact layout for an uncropped bottom-up source: file row k = stored row H-1-k.
    const std::vector<uint8_t> source = GreyBitmap(4, 3, Gradient);
    // The identity table lets source and output bytes be compared as they are. Width 4 needs no
    // padding, so rows are 4 bytes apart in both: file row 0 at 1078 must equal stored row 2 at
    // 1086.
    const Result r = AdjustGreyPage(source, 0, 0);
    ASSERT_HR_EQ(r.hr, S_OK);
    for (size_t k = 0; k < 3; ++k)
        for (size_t j = 0; j < 4; ++j)
            EXPECT_EQ(r.file[1078 + 4 * k + j], source[1078 + 4 * (2 - k) + j]);
}

// Pairs a requested crop with the area it should yield. The output size is listed apart from the
// crop because the engine may change the extents asked for, and left and top may be negative.
struct GreyCropCase {
    const char* name;
    Crop crop;
    LONG outWidth, outHeight;
    LONG left, top;  // where the output's top-left pixel lies in the source
};

// Found by gtest through argument-dependent lookup, so a failing case prints as a sentence instead
// of raw bytes.
void PrintTo(const GreyCropCase& c, std::ostream* out) {
    *out << c.name << ": crop " << c.crop.width << " x " << c.crop.height << " at " << c.crop.left
         << "," << c.crop.top << " gives " << c.outWidth << " x " << c.outHeight << " from "
         << c.left << "," << c.top;
}

// The source is 10 x 8. An extent within the image's own is kept even where the area runs over an
// edge: width 5 at x = 8 gives two source columns and three of zeros. A width of 20 is cut to 10,
// but the left edge stays at 3, so columns 7 to 9 of that output are zeros. If either extent is 0
// the offsets are ignored too.
std::vector<GreyCropCase> CropCases() {
    return {
        {"Inside", {2, 3, 4, 2}, 4, 2, 2, 3},
        {"PastTheRightEdge", {8, 1, 5, 2}, 5, 2, 8, 1},
        {"PastTheBottomEdge", {1, 6, 3, 4}, 3, 4, 1, 6},
        {"LeftOfTheImage", {-2, 0, 4, 3}, 4, 3, -2, 0},
        {"AboveTheImage", {0, -1, 3, 2}, 3, 2, 0, -1},
        {"WiderThanTheImage", {3, 0, 20, 2}, 10, 2, 3, 0},
        {"ZeroExtentsMeanTheWholeImage", {5, 5, 0, 0}, 10, 8, 0, 0},
        {"OneZeroExtentMeansTheWholeImage", {5, 5, 3, 0}, 10, 8, 0, 0},
    };
}

class GreyCrop : public ::testing::TestWithParam<std::tuple<GreyCropCase, bool>> {};

TEST_P(GreyCrop, ShowsTheSelectedAreaWithZeroOutsideTheSource) {
    const GreyCropCase& c = std::get<0>(GetParam());
    const bool topDown = std::get<1>(GetParam());
    const std::vector<uint8_t> source = GreyBitmap(10, 8, Gradient, topDown);
    const Result r = AdjustGreyPage(source, 0, 0, c.crop);
    ASSERT_HR_EQ(r.hr, S_OK);
    const ParsedBitmap out = Parse(r.file);
    ASSERT_EQ(out.width, c.outWidth);
    ASSERT_EQ(out.height, c.outHeight);
    // The size counts padded rows, so it uses the stride: a crop 5 wide takes 8 bytes a row.
    EXPECT_EQ(r.size, 1078u + static_cast<ULONG64>(out.stride) * c.outHeight);
    for (LONG y = 0; y < c.outHeight; ++y) {
        for (LONG x = 0; x < c.outWidth; ++x) {
            const LONG sx = c.left + x;
            const LONG sy = c.top + y;
            // Maps the output pixel back to source coordinates. With left = -2, output columns 0
            // and 1 fall at -2 and -1 and must be 0, and column 2 shows source column 0.
            const bool inside = sx >= 0 && sx < 10 && sy >= 0 && sy < 8;
            EXPECT_EQ(out.PixelAt(x, y), inside ? Gradient(sx, sy) : 0) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GreyCrop,
                         ::testing::Combine(::testing::ValuesIn(CropCases()), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_TopDown" : "_BottomUp");
                         });

TEST(GreyCrop, OutsidePixelsAreNotToneMappedAndTheMeanCoversTheWholeImage) {
    // Left half 0, right half 200: mean 100. Contrast -1000 flattens every pixel to the mean,
    // so a crop of the left half alone still comes out 100, and the part of the crop past
    // the right edge stays 0.
    const std::vector<uint8_t> source =
        GreyBitmap(8, 4, [](LONG x, LONG) { return static_cast<uint8_t>(x < 4 ? 0 : 200); });
    const Result left = AdjustGreyPage(source, 0, -1000, {0, 0, 4, 4});
    // The crop covers columns 6 to 9 of an image 8 wide, so its first two columns exist and its
    // last two don't. Had the absent ones gone through the flat table they would be 100 as well.
    const Result edge = AdjustGreyPage(source, 0, -1000, {6, 1, 4, 2});
    ASSERT_HR_EQ(left.hr, S_OK);
    ASSERT_HR_EQ(edge.hr, S_OK);
    const ParsedBitmap l = Parse(left.file);
    const ParsedBitmap e = Parse(edge.file);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x)
            EXPECT_EQ(l.PixelAt(x, y), 100u);
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 4; ++x)
            EXPECT_EQ(e.PixelAt(x, y), x < 2 ? 100u : 0u);
}

// The stored index is taken as the grey level and the palette's colours play no part. Index 100
// becomes 120 and 102 becomes 122 (122.4 truncated), although the source palette is a green ramp.
TEST(GreyTonePath, EightBitColouredPaletteIsAdjustedAsGrey) {
    std::vector<RGBQUAD> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{0, static_cast<BYTE>(i), 0, 0};
    const std::vector<uint8_t> source =
        BitmapBuilder(3, 2, 8).Palette(palette).Fill([](LONG x, LONG) { return 100 + x; }).Build();
    const Result r = AdjustGreyPage(source, 200, 0);
    ASSERT_HR_EQ(r.hr, S_OK);
    const ParsedBitmap out = Parse(r.file);
    EXPECT_EQ(out.PixelAt(0, 0), 120u);
    EXPECT_EQ(out.PixelAt(2, 1), 122u);
    EXPECT_EQ(out.palette[5].rgbRed, 5);
}

// An uncompressed bitmap may give biSizeImage as 0, and the row size then has to come from the
// width: 5 pixels round up to 8 bytes. Contrast 500 brings the mean into the result, so rows read
// at a wrong distance would change the table as well as the pixels.
TEST(GreyTonePath, SizeImageZeroUsesTheStandardRowSize) {
    auto build = [](bool zeroSize) {
        return BitmapBuilder(5, 3, 8)
            .Fill([](LONG x, LONG y) { return Gradient(x, y); })
            .EditHeaders([zeroSize](BITMAPFILEHEADER&, BITMAPINFOHEADER& info) {
                if (zeroSize)
                    info.biSizeImage = 0;
            })
            .Build();
    };
    const Result zero = AdjustGreyPage(build(true), 0, 500);
    const Result sized = AdjustGreyPage(build(false), 0, 500);
    ASSERT_HR_EQ(zero.hr, S_OK);
    EXPECT_BYTES_EQ(zero.file, sized.file);
}

TEST(GreyTonePath, WiderStoredRowsUseTheStrideOfSizeImage) {
    // Rows stored 12 bytes apart, of which biWidth 5 are pixels: S = biSizeImage / rows.
    const std::vector<uint8_t> source =
        BitmapBuilder(12, 3, 8)
            .Fill([](LONG x, LONG y) { return x < 5 ? Gradient(x, y) : 250; })
            .EditHeaders([](BITMAPFILEHEADER&, BITMAPINFOHEADER& info) { info.biWidth = 5; })
            .Build();
    const Result r = AdjustGreyPage(source, 0, 0);
    ASSERT_HR_EQ(r.hr, S_OK);
    const ParsedBitmap out = Parse(r.file);
    ASSERT_EQ(out.width, 5);
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 5; ++x)
            EXPECT_EQ(out.PixelAt(x, y), Gradient(x, y));
}

TEST(GreyTonePath, ShortSourceIsPaddedWithZeros) {
    std::vector<uint8_t> source = GreyBitmap(4, 2, [](LONG, LONG) { return 9; });
    source.resize(source.size() - 4);  // the last stored row (displayed top) is missing
    const Result r = AdjustGreyPage(source, 0, 0);
    ASSERT_HR_EQ(r.hr, S_OK);
    const ParsedBitmap out = Parse(r.file);
    EXPECT_EQ(out.PixelAt(0, 0), 0u);
    EXPECT_EQ(out.PixelAt(0, 1), 9u);
}

// A pixel the page lacks is level 0 before the table, as a present 0 is: with the contrast
// lowered, level 0 maps to a grey above 0 (mean 63 / 12 = 5.25, gain 0.5: 2).
TEST(GreyTonePath, MissingPixelsAreMappedAsLevelZero) {
    // Of the 8 pixels still present, seven are 9 and one is 0, which gives the sum of 63. The
    // division is by all 12, so the missing row counts towards the mean as zeros. Pixels outside
    // the image differ: a crop leaves those at 0, unmapped.
    std::vector<uint8_t> source =
        GreyBitmap(4, 3, [](LONG x, LONG y) { return x == 0 && y == 2 ? 0 : 9; });
    source.resize(source.size() - 4);  // the displayed top row is missing
    const Result r = AdjustGreyPage(source, 0, -500);
    ASSERT_HR_EQ(r.hr, S_OK);
    const ParsedBitmap out = Parse(r.file);
    EXPECT_EQ(out.PixelAt(0, 2), 2u);  // the present 0
    for (LONG x = 0; x < 4; ++x)
        EXPECT_EQ(out.PixelAt(x, 0), 2u) << "missing pixel " << x;
    EXPECT_EQ(out.PixelAt(1, 2), 7u);  // 9: (9 - 5.25) x 0.5 + 5.25 = 7.125
}

// The edit is applied to a valid 5 x 3 header, so each case departs from a good file only in the
// fields it sets. A case that names no HRESULT expects ERROR_INVALID_DATA.
struct BadHeaderCase {
    const char* name;
    std::function<void(BITMAPINFOHEADER&)> edit;
    // What the engine answers; the grey path itself refuses every case.
    HRESULT engine = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
};

void PrintTo(const BadHeaderCase& c, std::ostream* out) {
    *out << c.name << " (an edited 5 x 3 8-bit header)";
}

// The row size S is biSizeImage divided by the rows, rounded down, and must hold biWidth bytes: 14
// / 3 gives 4, too few for 5 pixels. The extreme cases guard the size arithmetic, where a product
// kept in 32 bits could wrap to a small, plausible number.
std::vector<BadHeaderCase> BadHeaderCases() {
    return {
        {"HeightZero", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
        {"WidthZero", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"WidthNegative", [](BITMAPINFOHEADER& h) { h.biWidth = -5; }},
        {"SizeImageBelowRowsOfWidth", [](BITMAPINFOHEADER& h) { h.biSizeImage = 14; }},  // S=4
        {"SizeImageOneShortOfTheLastRow",
         [](BITMAPINFOHEADER& h) {
             h.biWidth = 8;
             h.biSizeImage = 23;  // S = 7 < 8
         }},
        // Not a kind the engine adjusts: refused before the grey path reads the header.
        {"RunLengthCompressed", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8; },
         HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT)},
        {"BitFields", [](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS; },
         HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT)},
        {"MostNegativeHeight", [](BITMAPINFOHEADER& h) { h.biHeight = INT32_MIN; }},
        {"PixelCountLeaves32Bits",
         [](BITMAPINFOHEADER& h) {
             // 70000 x 70000 is 4,900,000,000, above the 4,294,967,295 that 32 bits hold. With
             // biSizeImage 0 the size can only come from these two fields.
             h.biWidth = 70000;
             h.biHeight = 70000;
             h.biSizeImage = 0;
         }},
        {"BufferSizeLeaves32Bits",
         [](BITMAPINFOHEADER& h) {
             h.biWidth = 65536;
             h.biHeight = -32768;  // 2^31 bytes
             // Divided by 32768 rows this gives 131071 bytes a row, more than the width of 65536,
             // so the case doesn't fall to the rule about narrow rows.
             h.biSizeImage = 0xFFFFFFFF;
         }},
    };
}

class GreyBadHeader : public ::testing::TestWithParam<BadHeaderCase> {};

TEST_P(GreyBadHeader, IsRefusedWithNothingWritten) {
    const BadHeaderCase& c = GetParam();
    const std::vector<uint8_t> source =
        BitmapBuilder(5, 3, 8)
            .EditHeaders([&](BITMAPFILEHEADER&, BITMAPINFOHEADER& info) { c.edit(info); })
            .Build();
    // A crop must not rescue a bad header, so each case runs with and without one. The size keeps
    // its sentinel here, unlike after a bad crop, where it becomes 0.
    for (Crop crop : {Crop{}, Crop{1, 1, 2, 2}}) {
        const Result r = AdjustGreyPage(source, 100, 100, crop);
        EXPECT_HR_EQ(r.hr, c.engine);
        EXPECT_EQ(r.size, kSentinelSize);
        EXPECT_TRUE(r.file.empty());
    }
    // The grey path itself refuses it too.
    ComPtr<IStream> in = StreamWithBytes(source);
    ASSERT_TRUE(in);
    // The reader has to reject the header by itself, including the compressed kinds that the
    // engine turns away earlier under another error code. It reports this with a null pointer and
    // no HRESULT.
    EXPECT_EQ(AdjustGreyPixels(in.get(), 0, 0, RECT{0, 0, 2, 2}), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, GreyBadHeader, ::testing::ValuesIn(BadHeaderCases()),
                         test_printers::CaseName());

TEST(GreyTonePath, BadCropsAreInvalidArguments) {
    const std::vector<uint8_t> source = GreyBitmap(5, 3, Gradient);
    // The last two crops have a right or bottom edge past INT32_MAX: INT32_MAX - 1 + 2 doesn't fit
    // a LONG. They must be refused, not wrapped to a negative edge.
    for (Crop crop : {Crop{0, 0, -1, 2}, Crop{0, 0, 2, -1}, Crop{INT32_MAX, 0, 2, 2},
                      Crop{0, INT32_MAX - 1, 2, 2}}) {
        const Result r = AdjustGreyPage(source, 0, 0, crop);
        EXPECT_HR_EQ(r.hr, E_INVALIDARG) << crop.left << "," << crop.top;
        EXPECT_EQ(r.size, 0u);  // failed with nothing written
        EXPECT_TRUE(r.file.empty());
    }
}

// A missing destination, a missing size pointer and a region whose right edge lies left of its
// left edge are each refused. The last two calls have a real stream, which must still be empty at
// the end.
TEST(WriteGreyBitmap, NullDestinationLeavesTheSizeAlone) {
    const BYTE pixels[8] = {};
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    ULONG64 size = kSentinelSize;
    EXPECT_HR_EQ(WriteGreyBitmap(pixels, nullptr, RECT{0, 0, 5, 1}, header, &size), E_INVALIDARG);
    EXPECT_EQ(size, kSentinelSize);
    ComPtr<IStream> out = EmptyStream();
    EXPECT_HR_EQ(WriteGreyBitmap(pixels, out.get(), RECT{0, 0, 5, 1}, header, nullptr),
                 E_INVALIDARG);
    EXPECT_HR_EQ(WriteGreyBitmap(pixels, out.get(), RECT{0, 0, -1, 1}, header, &size),
                 E_INVALIDARG);
    EXPECT_EQ(StreamSize(out.get()), 0u);
}

TEST(WriteGreyBitmap, LeavesBytesBeyondTheNewFileInPlace) {
    // The destination is written from 0 and not truncated: the size told is the file's.
    ComPtr<IStream> out = StreamWithBytes(std::vector<uint8_t>(2000, 0x5A));
    ASSERT_TRUE(out);
    // Three pixels and one byte of padding: the buffer's rows are already padded to a multiple of
    // 4, as in the file. The new file is thus 1078 + 4 = 1082 bytes, so byte 1081 is its last and
    // 1082 the first old one.
    const BYTE pixels[4] = {1, 2, 3, 0};
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biBitCount = 8;
    ULONG64 size = 0;
    ASSERT_HR_EQ(WriteGreyBitmap(pixels, out.get(), RECT{0, 0, 3, 1}, header, &size), S_OK);
    EXPECT_EQ(size, 1082u);
    const std::vector<uint8_t> bytes = StreamBytes(out.get());
    ASSERT_EQ(bytes.size(), 2000u);
    EXPECT_EQ(bytes[1078], 1);
    EXPECT_EQ(bytes[1081], 0);
    EXPECT_EQ(bytes[1082], 0x5A);
}

// Sources whose info header is not the 40 bytes written, or that declare odd planes: the
// output still declares what it holds, so that a reader finds the palette at 14 + biSize and
// the pixels at bfOffBits, and reads the image the path meant.
struct HeaderCase {
    const char* name;
    DWORD infoBytes;  // the source's info header size
    WORD planes;
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.name << ": a " << c.infoBytes << "-byte info header, biPlanes " << c.planes;
}

class GreySourceHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(GreySourceHeaders, OutputDeclaresTheFortyByteHeaderItWrites) {
    const HeaderCase c = GetParam();
    std::vector<uint8_t> source = BitmapBuilder(6, 3, 8)
                                      .Fill([](LONG x, LONG y) { return Gradient(x, y); })
                                      .EditHeaders([&](BITMAPFILEHEADER&, BITMAPINFOHEADER& info) {
                                          info.biPlanes = c.planes;
                                      })
                                      .Build();
    // A larger header: its extra fields (zero) inserted after the first 40 bytes, and the
    // offsets moved with them.
    const DWORD extra = c.infoBytes - 40;
    source.insert(source.begin() + 54, extra, 0);
    WriteLe32(source, 14, c.infoBytes);
    // Has to follow the insertion, because it takes the file size from the grown vector.
    WriteLe32(source, 2, static_cast<uint32_t>(source.size()));
    // The palette and pixels moved by the inserted bytes, so the pixel offset goes from 1078 to
    // 1162 for a 124-byte header.
    WriteLe32(source, 10, ReadLe32(source, 10) + extra);

    const Result r = AdjustGreyPage(source, 200, 0);
    ASSERT_HR_EQ(r.hr, S_OK);
    ASSERT_EQ(r.file.size(), 1078u + 8u * 3u);
    EXPECT_EQ(ReadLe32(r.file, 14), 40u);  // biSize
    EXPECT_EQ(ReadLe16(r.file, 26), 1);    // biPlanes
    // Where a reader looks: the palette right after the header that biSize declares, the
    // pixels at bfOffBits just after the palette.
    const uint32_t paletteAt = 14 + ReadLe32(r.file, 14);
    // Worked through, 54 + 4 x 256 = 1078. A larger biSize copied from the source would send a
    // reader past the real start of the palette.
    EXPECT_EQ(ReadLe32(r.file, 10), paletteAt + 4 * ReadLe32(r.file, 46));
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(ReadLe32(r.file, paletteAt + 4 * i), i * 0x010101u) << "palette entry " << i;
    const ParsedBitmap out = Parse(r.file);
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 6; ++x)
            EXPECT_EQ(out.PixelAt(x, y), Brighter(Gradient(x, y))) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Cases, GreySourceHeaders,
                         ::testing::Values(HeaderCase{"V5", 124, 1}, HeaderCase{"V4", 108, 1},
                                           HeaderCase{"Bytes52", 52, 1},
                                           HeaderCase{"Bytes56", 56, 1},
                                           HeaderCase{"Bytes64", 64, 1},
                                           HeaderCase{"Planes30000", 40, 30000},
                                           HeaderCase{"V5Planes0", 124, 0}),
                         test_printers::CaseName());

// AdjustGreyPixels' buffer, written by WriteGreyBitmap, is the file AdjustBitmapStream writes
// as it maps: pages of several read windows and Write blocks, both row orders, crops inside,
// across and outside the image.
TEST(GreyTonePath, TheBufferAndTheStreamedFileAgree) {
    // The crop past the bottom right keeps 51 columns and 50 rows of the 301 x 500 source and
    // fills the rest with zeros. The one wholly outside must still succeed, with zeros alone.
    const struct {
        const char* name;
        Crop crop;
    } crops[] = {{"Whole", {}},
                 {"Inside", {7, 20, 200, 300}},
                 {"AcrossTheTopLeft", {-5, -9, 120, 400}},
                 {"PastTheBottomRight", {250, 450, 200, 200}},
                 {"OutsideTheImage", {400, 900, 30, 30}}};
    for (bool topDown : {false, true}) {
        const std::vector<uint8_t> source = GreyBitmap(
            301, 500, [](LONG x, LONG y) { return static_cast<uint8_t>(x * 5 + y * 3); }, topDown);
        for (const auto& c : crops) {
            SCOPED_TRACE(std::string(c.name) + (topDown ? " top-down" : " bottom-up"));
            const Result streamed = AdjustGreyPage(source, 120, 400, c.crop);
            ASSERT_HR_EQ(streamed.hr, S_OK);

            ComPtr<IStream> in = StreamWithBytes(source);
            BITMAPINFOHEADER header{};
            std::memcpy(&header, source.data() + 14, sizeof(header));
            RECT region{};
            // Turns the crop into the region that the two direct calls need. Both must get the
            // same region, as the buffer's row length and row count follow from it.
            ASSERT_HR_EQ(
                ComputeRegion(header, {c.crop.left, c.crop.top, c.crop.width, c.crop.height},
                              &region),
                S_OK);
            // The buffer comes from the process heap and belongs to the caller. The write below is
            // checked with EXPECT, so a failure there still reaches HeapFree.
            BYTE* pixels = AdjustGreyPixels(in.get(), 120, 400, region);
            ASSERT_NE(pixels, nullptr);
            ComPtr<IStream> out = EmptyStream();
            ULONG64 size = 0;
            EXPECT_HR_EQ(WriteGreyBitmap(pixels, out.get(), region, header, &size), S_OK);
            HeapFree(GetProcessHeap(), 0, pixels);
            EXPECT_EQ(size, streamed.size);
            EXPECT_BYTES_EQ(StreamBytes(out.get()), streamed.file);
        }
    }
}

}  // namespace
