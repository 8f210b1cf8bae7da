// Host only: the colour path's banded route (a plain page drawn from the buffer in bands)
// against the host GDI+ stand-in: the order of its GDI+ calls, each call failing in turn, a
// failing write in the middle of the bands, a failing wrapper allocation, and the memory it
// holds at its peak. Whatever fails, the destination holds only the start of the file and the
// size told is what it holds; nothing stays alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/adjust_bitmap_stream.h"
#include "engine/colour_route.h"
#include "platform/host/fault_injection.h"
#include "platform/host/gdiplus_host.h"
#include "platform/memory_stream.h"
#include "tests/engine/colour_test_helpers.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/test_printers.h"

using namespace colour_tests;
using namespace test_bitmaps;
using host_faults::Kind;

namespace {

constexpr ULONG64 kUntold = 0xABCD;

uint32_t Colour(LONG x, LONG y) {
    return static_cast<uint32_t>((x * 40 + y) % 256) << 16 |
           static_cast<uint32_t>((y * 50 + x) % 256) << 8 | static_cast<uint32_t>(x * y % 256);
}

class BandedRouteHost : public ::testing::Test {
  protected:
    void SetUp() override {
        host_faults::Reset();
        baseline_ = host_faults::LiveBytes();
    }
    void TearDown() override { host_faults::Reset(); }

    // The page in the filter's kind of buffer, adjusted into a fresh destination.
    // `arm` runs once both streams are made and the source filled.
    HRESULT Run(const std::vector<uint8_t>& file, RECT crop,
                const std::function<void()>& arm = nullptr) {
        ComPtr<IStream> in;
        EXPECT_HR_EQ(CreateMemoryStream(in.put()), S_OK);
        if (!in || FAILED(in->Write(file.data(), static_cast<ULONG>(file.size()), nullptr)))
            return E_UNEXPECTED;
        out_ = EmptyStream();
        if (arm)
            arm();
        size_ = kUntold;
        return AdjustBitmapStream(
            in.get(), out_.get(),
            {150, 300, {crop.left, crop.top, crop.right - crop.left, crop.bottom - crop.top}},
            &size_);
    }

    // After a failure: nothing, with the size untold, or the start of `whole`, told as such.
    void ExpectStartOf(const std::vector<uint8_t>& whole, const std::string& where) {
        const std::vector<uint8_t> held = StreamBytes(out_.get());
        if (size_ == kUntold) {
            EXPECT_TRUE(held.empty()) << where << ": " << held.size() << " bytes, none told";
            return;
        }
        EXPECT_EQ(size_, held.size()) << where;
        ASSERT_LE(held.size(), whole.size()) << where;
        EXPECT_BYTES_EQ(held, std::vector<uint8_t>(whole.begin(), whole.begin() + held.size()))
            << where;
    }

    void ExpectNothingAlive(const std::string& where) {
        out_.reset();
        SCOPED_TRACE(where);
        ExpectNoGdiplusObjectsLive();
        EXPECT_EQ(host_faults::LiveBytes(), baseline_);
    }

    ComPtr<IStream> out_;
    ULONG64 size_ = 0;
    size_t baseline_ = 0;
};

TEST_F(BandedRouteHost, CallsGdiplusInOrderBandByBand) {
    // 37 rows of the region: bands of 16, 16 and 5 rows, bottom band first.
    const std::vector<uint8_t> file = BitmapBuilder(5, 40, 24).Fill(Colour).Build();
    host_gdiplus::StartCallLog();
    ASSERT_HR_EQ(Run(file, Region(1, 1, 3, 37)), S_OK);
    const std::vector<std::string> band = {
        "GdipGetImageGraphicsContext", "GdipTranslateWorldTransform", "GdipDrawImageRectRectI",
        "GdipDeleteGraphics",          "GdipGetImageWidth",           "GdipGetImageHeight",
        "GdipBitmapLockBits",          "GdipBitmapUnlockBits"};
    std::vector<std::string> expected = {
        "GdiplusStartup",
        // what the decoder makes of a one-pixel file of the same headers
        "GdipAlloc", "GdipCreateBitmapFromStreamICM", "GdipGetImagePixelFormat",
        "GdipGetImageHorizontalResolution", "GdipDisposeImage", "GdipFree",
        // the matrix, the source over the buffer, the band bitmap made once
        "GdipCreateImageAttributes", "GdipSetImageAttributesColorMatrix", "GdipAlloc",
        "GdipCreateBitmapFromScan0", "GdipAlloc", "GdipCreateBitmapFromScan0"};
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), band.begin(), band.end());
    expected.insert(expected.end(), {"GdipDisposeImage", "GdipFree", "GdipDisposeImage", "GdipFree",
                                     "GdipDisposeImageAttributes", "GdiplusShutdown"});
    EXPECT_EQ(host_gdiplus::TakeCallLog(), expected);
    ExpectNothingAlive("success");
}

TEST_F(BandedRouteHost, EachCallFailingLeavesTheStartOfTheFileAndItsSize) {
    // Partly outside the page: each band is a bitmap of its own.
    for (const RECT crop : {Region(0, 0, 0, 0), Region(-2, 3, 9, 30)}) {
        const std::vector<uint8_t> file = BitmapBuilder(7, 40, 24).Fill(Colour).Build();
        host_gdiplus::StartCallLog();
        ASSERT_HR_EQ(Run(file, crop), S_OK);
        const std::vector<std::string> calls = host_gdiplus::TakeCallLog();
        const std::vector<uint8_t> whole = StreamBytes(out_.get());
        ExpectNothingAlive("clean run");

        std::vector<std::string> failable;
        for (const std::string& call : calls)
            if (call != "GdipAlloc" && call != "GdipFree" && call != "GdipDisposeImage" &&
                call != "GdipDisposeImageAttributes" && call != "GdipDeleteGraphics" &&
                call != "GdipBitmapUnlockBits" && call != "GdiplusShutdown")
                failable.push_back(call);
        // Before the matrix, a failure is the probe's: the page then takes the decoder route.
        const size_t bandedFrom = static_cast<size_t>(
            std::find(failable.begin(), failable.end(), "GdipCreateImageAttributes") -
            failable.begin());
        ASSERT_LT(bandedFrom, failable.size());
        for (size_t k = 1; k <= failable.size(); ++k) {
            const std::string where = "crop " + std::to_string(crop.left) + ", call " +
                                      std::to_string(k) + " " + failable[k - 1];
            host_faults::FailNth(Kind::GdiplusCall, static_cast<int>(k), Gdiplus::Aborted);
            const HRESULT hr = Run(file, crop);
            host_faults::Reset();
            if (k == 1 || k > bandedFrom) {
                EXPECT_HR_EQ(hr, E_ABORT) << where;
                ExpectStartOf(whole, where);
            } else {
                EXPECT_HR_EQ(hr, S_OK) << where;
                EXPECT_BYTES_EQ(StreamBytes(out_.get()), whole) << where;
            }
            ExpectNothingAlive(where);
        }
    }
}

// 240,054 bytes: four 64 KiB blocks, 25 bands. A write failing at any block leaves the blocks
// before it, told as what the stream took. (The decoder's one-pixel file is written first.)
TEST_F(BandedRouteHost, AWriteFailingBetweenBandsKeepsTheBlocksBefore) {
    const std::vector<uint8_t> file = BitmapBuilder(200, 400, 24).Fill(Colour).Build();
    ASSERT_HR_EQ(Run(file, Region(0, 0, 0, 0)), S_OK);
    const std::vector<uint8_t> whole = StreamBytes(out_.get());
    ASSERT_EQ(whole.size(), file.size());
    out_.reset();
    for (int k = 1; k <= 4; ++k) {
        const std::string where = "write " + std::to_string(k);
        const HRESULT hr = Run(file, Region(0, 0, 0, 0), [k] {
            host_faults::FailNth(Kind::StreamWrite, k + 1, STG_E_MEDIUMFULL);
        });
        EXPECT_HR_EQ(hr, STG_E_MEDIUMFULL) << where;
        host_faults::Reset();
        EXPECT_EQ(size_, static_cast<ULONG64>(k - 1) * 65536) << where;
        ExpectStartOf(whole, where);
        ExpectNothingAlive(where);
    }
}

TEST_F(BandedRouteHost, NoWrapperMemory) {
    const std::vector<uint8_t> file = BitmapBuilder(4, 20, 32).Fill(Colour).Build();
    ASSERT_HR_EQ(Run(file, Region(0, 0, 0, 0)), S_OK);
    const std::vector<uint8_t> whole = StreamBytes(out_.get());
    ExpectNothingAlive("clean run");
    // The probe's wrapper (the decoder route then runs), the source's, the band's.
    const HRESULT expected[] = {S_OK, E_OUTOFMEMORY, E_OUTOFMEMORY};
    for (int k = 1; k <= 3; ++k) {
        const std::string where = "GdipAlloc " + std::to_string(k);
        host_faults::FailNth(Kind::GdipAlloc, k);
        EXPECT_HR_EQ(Run(file, Region(0, 0, 0, 0)), expected[k - 1]) << where;
        host_faults::Reset();
        if (expected[k - 1] == S_OK)
            EXPECT_BYTES_EQ(StreamBytes(out_.get()), whole) << where;
        else
            ExpectStartOf(whole, where);
        ExpectNothingAlive(where);
    }
}

// Beside the buffer, the route holds the destination and a band: far less than the decoded
// and the drawn page of the decoder route (each a page's size).
TEST_F(BandedRouteHost, HoldsTheDestinationAndABandAtItsPeak) {
    const std::vector<uint8_t> file = BitmapBuilder(600, 800, 24).Fill(Colour).Build();
    ComPtr<IStream> in;
    ASSERT_HR_EQ(CreateMemoryStream(in.put()), S_OK);
    ASSERT_HR_EQ(in->Write(file.data(), static_cast<ULONG>(file.size()), nullptr), S_OK);
    for (const ColourRoute route : {ColourRoute::kAutomatic, ColourRoute::kDecoderWholePage}) {
        ComPtr<IStream> out = EmptyStream();
        const size_t before = host_faults::LiveBytes();
        host_faults::ResetPeak();
        ULONG64 size = 0;
        Adjustment adjustment{150, 300};
        adjustment.route = route;
        ASSERT_HR_EQ(AdjustBitmapStream(in.get(), out.get(), adjustment, &size), S_OK);
        const double extra = static_cast<double>(host_faults::PeakBytes() - before) /
                             static_cast<double>(file.size());
        if (route == ColourRoute::kAutomatic)
            EXPECT_LT(extra, 1.15) << "banded: the destination, a band of 1/32, a block";
        else
            EXPECT_GT(extra, 2.9) << "decoder route: the destination, decoded and drawn pages";
    }
}

}  // namespace
