// The bitmap records must have the layout of files on disk in both builds.
#include <cstddef>

#include <gtest/gtest.h>

#include "platform/bitmap_file.h"
#include "tests/support/test_printers.h"

// bfType takes two bytes, so the four-byte bfSize sits at offset 2. Default alignment would move
// it to 4 and shift the fields after it, so the record has to be packed.
TEST(BitmapRecords, FieldOffsetsMatchTheFileLayout) {
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfSize), 2u);
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfReserved1), 6u);
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfOffBits), 10u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biWidth), 4u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biHeight), 8u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biBitCount), 14u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biSizeImage), 20u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biClrUsed), 32u);
}

// A plain long has 8 bytes on 64-bit Linux but 4 on Windows. HRESULT must be signed for failures
// to be negative; error 13 becomes 0x8007000D.
TEST(BitmapRecords, WindowsIntegerWidths) {
    EXPECT_EQ(sizeof(LONG), 4u);
    EXPECT_EQ(sizeof(ULONG), 4u);
    EXPECT_EQ(sizeof(ULONG64), 8u);
    EXPECT_EQ(sizeof(HRESULT), 4u);
    EXPECT_EQ(sizeof(GUID), 16u);
    EXPECT_LT(static_cast<HRESULT>(E_FAIL), 0);
    EXPECT_HR_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), static_cast<HRESULT>(0x8007000D));
}
