// The host GDI+ stand-in's bitmaps over caller memory: the stride rules, the lock handing out
// that memory with that stride (negative for a bottom-up buffer), drawing from it, a copy of
// it, and its disposal leaving the memory to the caller.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdiplus_api.h"
#include "platform/host/fault_injection.h"
#include "platform/host/gdiplus_host.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/test_printers.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

class CallerMemory : public GdiplusFixture {
  protected:
    void DisposeObjects() override {
        for (GpBitmap* bitmap : bitmaps_)
            GdipDisposeImage(bitmap);
        bitmaps_.clear();
    }
    GpBitmap* Over(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) {
        GpBitmap* bitmap = nullptr;
        EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, stride, format, scan0, &bitmap), Ok);
        if (bitmap)
            bitmaps_.push_back(bitmap);
        return bitmap;
    }
    std::vector<GpBitmap*> bitmaps_;
};

struct StrideRule {
    const char* name;
    INT width;
    INT stride;
    PixelFormat format;
    Status expected;
};

TEST_F(CallerMemory, StridesThePlatformTakes) {
    std::vector<BYTE> memory(4096);
    BYTE* middle = memory.data() + 2048;
    const StrideRule rules[] = {
        {"24 bits, padded row", 5, 16, PixelFormat24bppRGB, Ok},
        {"24 bits, negative", 5, -16, PixelFormat24bppRGB, Ok},
        {"24 bits, room between rows", 5, 64, PixelFormat24bppRGB, Ok},
        {"32 bits, exact", 3, 12, PixelFormat32bppRGB, Ok},
        {"1 bit, exact", 32, 4, PixelFormat1bppIndexed, Ok},
        {"stride 0", 5, 0, PixelFormat24bppRGB, InvalidParameter},
        {"not a multiple of 4", 5, 15, PixelFormat24bppRGB, InvalidParameter},
        {"shorter than a row", 5, 12, PixelFormat24bppRGB, InvalidParameter},
        {"negative, shorter than a row", 5, -12, PixelFormat24bppRGB, InvalidParameter},
        {"unknown format", 5, 16, PixelFormatUndefined, InvalidParameter},
    };
    for (const StrideRule& rule : rules) {
        GpBitmap* bitmap = reinterpret_cast<GpBitmap*>(1);
        EXPECT_EQ(
            GdipCreateBitmapFromScan0(rule.width, 3, rule.stride, rule.format, middle, &bitmap),
            rule.expected)
            << rule.name;
        if (rule.expected == Ok)
            bitmaps_.push_back(bitmap);
        else
            EXPECT_EQ(bitmap, nullptr) << rule.name;
    }
}

// The lock gives the caller's rows where they are: Scan0 the top row, the stride as given.
TEST_F(CallerMemory, LockHandsOutTheCallersRowsWithTheirStride) {
    for (INT stride : {16, -16}) {
        std::vector<BYTE> memory(16 * 4);
        // Scan0 is the top row: the first row for a positive stride, the last for a negative.
        BYTE* top = stride > 0 ? memory.data() : memory.data() + 16 * 3;
        GpBitmap* bitmap = Over(5, 4, stride, PixelFormat24bppRGB, top);
        ASSERT_NE(bitmap, nullptr);
        Rect lower(1, 2, 3, 2);
        BitmapData data{};
        ASSERT_EQ(
            GdipBitmapLockBits(bitmap, &lower, ImageLockModeWrite, PixelFormat24bppRGB, &data), Ok);
        EXPECT_EQ(data.Stride, stride);
        EXPECT_EQ(data.Scan0, static_cast<void*>(top + 2 * stride + 3)) << stride;
        // Written through the lock, seen in the caller's memory.
        static_cast<BYTE*>(data.Scan0)[0] = 0x5A;
        EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &data), Ok);
        EXPECT_EQ(top[2 * stride + 3], 0x5A);
    }
}

// Drawn unscaled from a bottom-up buffer, the rows land the right way up; a copy of it is the
// library's own, top row first; disposing either leaves the caller's memory as it was.
TEST_F(CallerMemory, DrawnAndCopiedTheRightWayUp) {
    constexpr INT kWidth = 3, kRows = 4, kStep = 12;
    std::vector<BYTE> memory(kStep * kRows);
    for (INT stored = 0; stored < kRows; ++stored)
        for (INT b = 0; b < kWidth * 3; ++b)
            memory[stored * kStep + b] = static_cast<BYTE>(100 * (kRows - 1 - stored) / 10 + b);
    const std::vector<BYTE> before = memory;
    GpBitmap* source =
        Over(kWidth, kRows, -kStep, PixelFormat24bppRGB, memory.data() + kStep * (kRows - 1));
    ASSERT_NE(source, nullptr);

    GpBitmap* target = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(kWidth, kRows, 0, PixelFormat24bppRGB, nullptr, &target),
              Ok);
    bitmaps_.push_back(target);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(target, &graphics), Ok);
    EXPECT_EQ(GdipDrawImageRectRectI(graphics, source, 0, 0, kWidth, kRows, 0, 0, kWidth, kRows,
                                     UnitPixel, nullptr, nullptr, nullptr),
              Ok);
    GdipDeleteGraphics(graphics);

    GpImage* copy = nullptr;
    ASSERT_EQ(GdipCloneImage(source, &copy), Ok);
    bitmaps_.push_back(static_cast<GpBitmap*>(copy));
    for (GpBitmap* bitmap : {target, static_cast<GpBitmap*>(copy)}) {
        BitmapData data{};
        ASSERT_EQ(
            GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, PixelFormat24bppRGB, &data), Ok);
        EXPECT_GT(data.Stride, 0);
        for (INT y = 0; y < kRows; ++y)
            for (INT b = 0; b < kWidth * 3; ++b)
                ASSERT_EQ(static_cast<const BYTE*>(data.Scan0)[y * data.Stride + b],
                          static_cast<BYTE>(100 * y / 10 + b))
                    << "row " << y << " byte " << b;
        GdipBitmapUnlockBits(bitmap, &data);
    }
    DisposeObjects();
    EXPECT_EQ(memory, before);
}

// The caller's memory is not the library's: only the bitmap's own record is counted live.
TEST_F(CallerMemory, CallersMemoryIsNotCountedOrFreed) {
    std::vector<BYTE> memory(1 << 20);
    const size_t before = host_faults::LiveBytes();
    GpBitmap* bitmap = Over(1024, 256, 4096, PixelFormat32bppRGB, memory.data());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_LT(host_faults::LiveBytes() - before, size_t{4096});
    DisposeObjects();
    EXPECT_EQ(host_faults::LiveBytes(), before);
}

}  // namespace
