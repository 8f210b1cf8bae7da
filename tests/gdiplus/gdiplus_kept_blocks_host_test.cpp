// The host GDI+ stand-in's kept pixel blocks: a page-sized block a disposed bitmap gave back
// serves the next bitmap of that size zero-filled, as a new one starts, and the blocks kept
// are freed on release (which the module's unload runs), leaving nothing for a leak check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdiplus_api.h"
#include "platform/host/gdiplus_host.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/test_printers.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// 4096 x 4096 at 32 bits: a 64 MiB page.
constexpr INT kSide = 4096;
constexpr size_t kPageBytes = size_t{kSide} * kSide * 4;

class KeptBlocks : public GdiplusFixture {
  protected:
    void SetUp() override {
        GdiplusFixture::SetUp();
        host_gdiplus::ReleaseKeptBlocks();
    }
    void DisposeObjects() override {
        if (bitmap_)
            GdipDisposeImage(bitmap_);
        bitmap_ = nullptr;
    }
    void TearDown() override {
        GdiplusFixture::TearDown();
        host_gdiplus::ReleaseKeptBlocks();
    }

    GpBitmap* NewPage() {
        DisposeObjects();
        EXPECT_EQ(
            GdipCreateBitmapFromScan0(kSide, kSide, 0, PixelFormat32bppRGB, nullptr, &bitmap_), Ok);
        return bitmap_;
    }

    // Calls `visit` with the page's locked pixels, row by row.
    template <class Visit>
    void EachRow(UINT flags, Visit visit) {
        BitmapData data = {};
        const Rect all = {0, 0, kSide, kSide};
        ASSERT_EQ(GdipBitmapLockBits(bitmap_, &all, flags, PixelFormat32bppRGB, &data), Ok);
        for (INT y = 0; y < kSide; ++y)
            visit(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                  size_t{kSide} * 4);
        ASSERT_EQ(GdipBitmapUnlockBits(bitmap_, &data), Ok);
    }

    GpBitmap* bitmap_ = nullptr;
};

TEST_F(KeptBlocks, AReusedBlockStartsZeroFilled) {
    ASSERT_TRUE(NewPage());
    EachRow(ImageLockModeWrite, [](BYTE* row, size_t bytes) { std::fill(row, row + bytes, 0xAB); });
    DisposeObjects();
    EXPECT_GE(host_gdiplus::KeptBlockBytes(), kPageBytes);  // kept for the next page

    ASSERT_TRUE(NewPage());
    EXPECT_EQ(host_gdiplus::KeptBlockBytes(), 0u);  // the kept block serves it
    size_t nonZero = 0;
    EachRow(ImageLockModeRead, [&](BYTE* row, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i)
            nonZero += row[i] != 0;
    });
    EXPECT_EQ(nonZero, 0u) << "bytes of the earlier page in a new bitmap";
}

TEST_F(KeptBlocks, ReleaseFreesEveryKeptBlock) {
    ASSERT_TRUE(NewPage());
    DisposeObjects();
    ASSERT_GE(host_gdiplus::KeptBlockBytes(), kPageBytes);
    host_gdiplus::ReleaseKeptBlocks();
    EXPECT_EQ(host_gdiplus::KeptBlockBytes(), 0u);
    host_gdiplus::ReleaseKeptBlocks();  // nothing left: harmless
    EXPECT_EQ(host_gdiplus::KeptBlockBytes(), 0u);
}

}  // namespace
