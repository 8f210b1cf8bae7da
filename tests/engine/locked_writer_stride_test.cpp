// The locked-pixel writers over caller memory, whose lock gives the caller's stride: positive
// (the top row first) and negative (a bottom-up buffer walked up from its top row), with room
// between rows. Each file row is the row's own bytes, taken with the signed stride, and none of
// the bytes between rows. Both builds: under Wine the platform's bitmap over caller memory.
#include <gtest/gtest.h>

#include <string>

#include "engine/locked_bitmap_writer.h"
#include "tests/engine/colour_test_helpers.h"
#include "tests/engine/writer_output.h"
#include "tests/support/test_printers.h"

using namespace colour_tests;
using namespace test_bitmaps;

namespace {

constexpr BYTE kBetweenRows = 0xEE;  // the caller's bytes past each file row

struct StrideCase {
    const char* name;
    Gdiplus::PixelFormat format;
    WORD bits;
    INT width, height;
    bool bottomUp;  // the buffer holds the bottom row first; the stride is negative
    RECT region;    // what the writer is asked for (1 bit: cropped when not the whole)
};

void PrintTo(const StrideCase& c, std::ostream* out) {
    *out << c.name;
}

size_t FileRowBytes(INT width, WORD bits) {
    return (static_cast<size_t>(width) * bits + 31) / 32 * 4;
}

// Byte i of displayed row y, never kBetweenRows; 1-bit rows are bit patterns.
BYTE PixelByte(INT y, size_t i) {
    return static_cast<BYTE>((y * 31 + i * 7 + 1) % 200);
}

class LockedWriterStride : public GdiplusStarted,
                           public ::testing::WithParamInterface<StrideCase> {};

TEST_P(LockedWriterStride, RowsComeWithTheSignedStrideAndNothingBetweenThem) {
    const StrideCase& c = GetParam();
    const size_t fileRow = FileRowBytes(c.width, c.bits);
    const size_t step = fileRow + 12;  // a multiple of 4, with room the file must not show
    std::vector<BYTE> memory(step * c.height, kBetweenRows);
    auto stored = [&](INT y) {  // where displayed row y lies in the buffer
        return memory.data() + step * static_cast<size_t>(c.bottomUp ? c.height - 1 - y : y);
    };
    for (INT y = 0; y < c.height; ++y) {
        for (size_t i = 0; i < fileRow; ++i)
            stored(y)[i] = PixelByte(y, i);
    }
    const INT stride = c.bottomUp ? -static_cast<INT>(step) : static_cast<INT>(step);

    BitmapHolder bitmap;
    ASSERT_HR_EQ(bitmap.Create(c.width, c.height, stride, c.format, stored(0)), S_OK);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biBitCount = c.bits;
    ComPtr<IStream> out = EmptyStream();
    ULONG64 size = 0;
    ASSERT_HR_EQ(WriteLockedBitmap(bitmap.get(), WriterOutput{out.get(), header, c.region, c.format,
                                                              96.0, &size}),
                 S_OK);
    const std::vector<uint8_t> file = StreamBytes(out.get());
    EXPECT_EQ(size, file.size());
    ParsedBitmap parsed;
    std::string error;
    ASSERT_TRUE(ReadBitmap(file, &parsed, &error)) << error;

    const LONG w = c.region.right - c.region.left;
    const LONG h = c.region.bottom - c.region.top;
    ASSERT_EQ(parsed.width, w);
    ASSERT_EQ(parsed.height, h);
    for (LONG y = 0; y < h; ++y) {
        const INT sy = c.region.top + y;
        for (LONG x = 0; x < w; ++x) {
            const INT sx = c.region.left + x;
            uint32_t expected;
            if (sx >= c.width || sy >= c.height) {
                expected = 0;  // outside the image
            } else if (c.bits == 1) {
                expected = stored(sy)[sx / 8] >> (7 - sx % 8) & 1;
            } else {
                const size_t at = static_cast<size_t>(sx) * c.bits / 8;
                expected = 0;
                for (int b = c.bits / 8; b-- > 0;)
                    expected = expected << 8 | stored(sy)[at + b];
            }
            ASSERT_EQ(parsed.PixelAt(x, y), expected) << "at " << x << "," << y;
        }
    }
    // No byte from between the caller's rows, padding included.
    for (size_t i = parsed.file.bfOffBits; i < file.size(); ++i)
        ASSERT_NE(file[i], kBetweenRows) << "file byte " << i;
}

const StrideCase kCases[] = {
    {"rgb24_top_row_first", PixelFormat24bppRGB, 24, 5, 4, false, {0, 0, 5, 4}},
    {"rgb24_bottom_up", PixelFormat24bppRGB, 24, 5, 4, true, {0, 0, 5, 4}},
    {"rgb32_top_row_first", PixelFormat32bppRGB, 32, 3, 6, false, {0, 0, 3, 6}},
    {"rgb32_bottom_up", PixelFormat32bppRGB, 32, 3, 6, true, {0, 0, 3, 6}},
    {"mono_bottom_up", PixelFormat1bppIndexed, 1, 13, 3, true, {0, 0, 13, 3}},
    {"mono_bottom_up_cropped", PixelFormat1bppIndexed, 1, 21, 5, true, {3, 1, 12, 4}},
    {"mono_top_row_first_cropped", PixelFormat1bppIndexed, 1, 21, 5, false, {5, 2, 20, 5}},
    {"mono_bottom_up_past_the_image", PixelFormat1bppIndexed, 1, 21, 5, true, {15, 3, 26, 7}},
};

INSTANTIATE_TEST_SUITE_P(Strides, LockedWriterStride, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StrideCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
