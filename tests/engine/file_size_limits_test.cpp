// File sizes in both writers, worked out in 64 bits: a file of 4 GiB or more, which a bitmap
// file's 32-bit size fields cannot state, is refused before anything is written. The page cap
// refuses such pages first, so the arithmetic is tested here on its own, with locked data
// that claims 4 GiB of pixels it does not hold and a destination that is never touched.
// Both builds.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/bitmap_file_plan.h"
#include "engine/colour_matrix_path.h"
#include "engine/destination_writer.h"
#include "engine/gdiplus_holders.h"
#include "engine/locked_bitmap_writer.h"
#include "platform/bitmap_format.h"
#include "tests/engine/colour_test_helpers.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

const HRESULT kTooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);

// The size of the file WriteLockedBitmap writes for pixels locked as `data` in `pixelFormat`
// with `colours` palette entries, worked out as the writer does before its first write (its
// format's description, then its plan): S_OK with `*fileBytes`, or the writer's refusal.
HRESULT LockedBitmapFileSize(const BITMAPINFOHEADER& header, RECT region,
                             Gdiplus::PixelFormat pixelFormat, DWORD colours,
                             const Gdiplus::BitmapData& data, ULONG64* fileBytes) {
    FilePlan plan;
    if (!DescribeLockedFormat(pixelFormat, header, &plan.format))
        return HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT);
    if (colours > kMostPaletteEntries || (!plan.format.indexed && colours != 0))
        return E_INVALIDARG;
    const HRESULT hr = PlanFile(header, region, 0.0, colours, data, &plan, nullptr);
    if (FAILED(hr))
        return hr;
    *fileBytes = plan.size.fileBytes;
    return S_OK;
}

struct SizeCase {
    const char* name;
    uint64_t headerBytes, rowBytes, rows;
    HRESULT expected;
    uint64_t fileBytes;  // for S_OK
};

TEST(BitmapFileSize, SixtyFourBitsAndRefusedAtFourGiB) {
    const SizeCase cases[] = {
        {"a small file", 54, 12, 3, S_OK, 90},
        {"the reported 1-bit page", 62, 131072, 32768, kTooLarge, 0},
        {"one row less", 62, 131072, 32767, S_OK, 62 + uint64_t{131072} * 32767},
        {"4 GiB - 1 exactly", 1, 0xFFFFFFFEull, 1, S_OK, 0xFFFFFFFFull},
        {"4 GiB exactly", 2, 0xFFFFFFFEull, 1, kTooLarge, 0},
        {"rows past 32 bits", 54, 4, uint64_t{1} << 32, kTooLarge, 0},
        {"a product past 64 bits", 54, uint64_t{1} << 40, uint64_t{1} << 40, kTooLarge, 0},
    };
    for (const SizeCase& c : cases) {
        bitmap_format::FileSize size{7, 7};
        EXPECT_HR_EQ(bitmap_format::ComputeFileSize(c.headerBytes, c.rowBytes, c.rows, &size),
                     c.expected)
            << c.name;
        if (c.expected == S_OK) {
            EXPECT_EQ(size.fileBytes, c.fileBytes) << c.name;
            EXPECT_EQ(size.imageBytes, c.fileBytes - c.headerBytes) << c.name;
        } else {
            EXPECT_EQ(size.fileBytes, 7u) << c.name << ": told a size for a refused file";
        }
    }
}

// Locked data of 1,048,576 x 32,768 at 1 bit, 131,072 bytes a row: a file of 4,294,967,358
// bytes, whose 32-bit size field would say 62, is refused before the first write.
TEST(LockedWriterSize, VirtualFourGiBPageIsRefused) {
    struct Case {
        const char* name;
        Gdiplus::PixelFormat format;
        INT width, height, stride;
        HRESULT expected;
        ULONG64 fileBytes;
    };
    const Case cases[] = {
        {"1 bit, the reported page", PixelFormat1bppIndexed, 1048576, 32768, 131072, kTooLarge, 0},
        {"1 bit, one row less", PixelFormat1bppIndexed, 1048576, 32767, 131072, S_OK,
         62 + ULONG64{131072} * 32767},
        {"32 bits, 32768 x 32768", PixelFormat32bppRGB, 32768, 32768, 131072, kTooLarge, 0},
        {"24 bits, 2^20 x 1366 rows", PixelFormat24bppRGB, 1048576, 1366, 3145728, kTooLarge, 0},
        {"24 bits, 2^20 x 1365 rows", PixelFormat24bppRGB, 1048576, 1365, 3145728, S_OK,
         54 + ULONG64{3145728} * 1365},
    };
    for (const Case& c : cases) {
        Gdiplus::BitmapData data{};
        data.Width = static_cast<UINT>(c.width);
        data.Height = static_cast<UINT>(c.height);
        data.Stride = c.stride;
        data.PixelFormat = c.format;
        data.Scan0 = nullptr;  // never read: the size is worked out before any row
        BITMAPINFOHEADER header{};
        header.biSize = 40;
        header.biWidth = c.width;
        header.biHeight = c.height;
        const RECT region{0, 0, c.width, c.height};
        const DWORD colours = c.format == PixelFormat1bppIndexed ? 2 : 0;
        ULONG64 fileBytes = 99;
        EXPECT_HR_EQ(LockedBitmapFileSize(header, region, c.format, colours, data, &fileBytes),
                     c.expected)
            << c.name;
        EXPECT_EQ(fileBytes, c.expected == S_OK ? c.fileBytes : 99u) << c.name;
    }
}

// The destination writer refuses to begin a file its header cannot describe, before it takes
// memory or touches the destination.
TEST(DestinationWriterSize, AFileOfFourGiBIsNotBegun) {
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(destination);
    for (ULONG64 bytes : {ULONG64{1} << 32, (ULONG64{1} << 32) + 62, ~ULONG64{0}}) {
        DestinationWriter out(destination.get());
        EXPECT_HR_EQ(out.Begin(bytes), kTooLarge) << bytes;
        EXPECT_FALSE(out.Begun());
        EXPECT_HR_EQ(out.Put("x", 1), kTooLarge);
        EXPECT_EQ(out.Written(), 0u);
    }
    EXPECT_EQ(destination->Calls(StreamOp::Any), 0);
}

// The decoded bitmap must be the page the header declares.
class DecodedSize : public colour_tests::GdiplusStarted {};

TEST_F(DecodedSize, MustEqualTheHeaders) {
    BitmapHolder bitmap;
    ASSERT_HR_EQ(bitmap.Create(5, 3, PixelFormat24bppRGB), S_OK);
    struct Case {
        const char* name;
        LONG width, height;
        HRESULT expected;
    };
    const Case cases[] = {
        {"bottom-up", 5, 3, S_OK},
        {"top-down", 5, -3, S_OK},
        {"wider", 6, 3, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {"taller", 5, 4, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {"negative width", -5, 3, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {"most negative height", 5, INT32_MIN, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER header{};
        header.biWidth = c.width;
        header.biHeight = c.height;
        UINT width = 0, height = 0;
        EXPECT_HR_EQ(CheckDecodedSize(bitmap.get(), header, &width, &height), c.expected) << c.name;
        EXPECT_EQ(width, 5u) << c.name;
        EXPECT_EQ(height, 3u) << c.name;
    }
}

}  // namespace
