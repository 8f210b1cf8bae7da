// Host only: the colour path's table route (a plain page mapped from the buffer through the
// level table) against the host GDI+ stand-in: its GDI+ calls (only the decoder's answer for a
// one-pixel file: no drawing, no bitmap of the page, no lock), each call and each allocation
// failing in turn, a failing write between blocks, and the memory it holds at its peak. Whatever
// fails, the destination holds only the start of the file and the size told is what it holds;
// nothing stays alive.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "platform/host/fault_injection.h"
#include "platform/host/gdiplus_host.h"
#include "platform/memory_stream.h"
#include "tests/engine/colour_host_fixture.h"
#include "tests/engine/colour_test_helpers.h"
#include "tests/support/adjust_call.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/test_printers.h"

using namespace colour_tests;
using namespace test_bitmaps;
using host_faults::Kind;

namespace {

constexpr ULONG64 kUntold = 0xABCD;

class ColourTableRouteHost : public ColourHostFixture {
  protected:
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
        const Adjustment adjustment{
            150, 300, {crop.left, crop.top, crop.right - crop.left, crop.bottom - crop.top}};
        return AdjustBitmapStreamCode(in.get(), out_.get(), adjustment, &size_);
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
};

TEST_F(ColourTableRouteHost, AsksTheDecoderAboutOnePixelAndDrawsNothing) {
    const std::vector<uint8_t> file = BitmapBuilder(5, 40, 24).Fill(SteppedRgb).Build();
    host_gdiplus::StartCallLog();
    ASSERT_HR_EQ(Run(file, Region(1, 1, 3, 37)), S_OK);
    const std::vector<std::string> expected = {
        "GdiplusStartup",
        // what the decoder makes of a one-pixel file of the same headers
        "GdipAlloc", "GdipCreateBitmapFromStreamICM", "GdipGetImagePixelFormat",
        "GdipGetImageHorizontalResolution", "GdipDisposeImage", "GdipFree", "GdiplusShutdown"};
    EXPECT_EQ(host_gdiplus::TakeCallLog(), expected);
    ExpectNothingAlive("success");
}

// A failure of the decoder's answer sends the page to the platform's route, whose 24-bit
// levels are the table's on the host: the same file. GdiplusStartup failing fails the page.
TEST_F(ColourTableRouteHost, EachGdiplusCallFailingTakesThePlatformsRouteOrFails) {
    for (const RECT crop : {Region(0, 0, 0, 0), Region(-2, 3, 9, 30)}) {
        const std::vector<uint8_t> file = BitmapBuilder(7, 40, 24).Fill(SteppedRgb).Build();
        ASSERT_HR_EQ(Run(file, crop), S_OK);
        const std::vector<uint8_t> whole = StreamBytes(out_.get());
        ExpectNothingAlive("clean run");
        const char* failable[] = {"GdiplusStartup", "GdipCreateBitmapFromStreamICM",
                                  "GdipGetImagePixelFormat", "GdipGetImageHorizontalResolution"};
        for (int k = 1; k <= 4; ++k) {
            const std::string where =
                "crop " + std::to_string(crop.left) + ", call " + failable[k - 1];
            host_faults::FailNth(Kind::GdiplusCall, k, Gdiplus::Aborted);
            const HRESULT hr = Run(file, crop);
            host_faults::Reset();
            if (k == 1) {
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

// 240,054 bytes: four 64 KiB blocks. A write failing at any block leaves the blocks before it,
// told as what the stream took. (The decoder's one-pixel file is written first.)
TEST_F(ColourTableRouteHost, AWriteFailingBetweenBlocksKeepsTheBlocksBefore) {
    for (const int bits : {24, 32}) {
        const std::vector<uint8_t> file =
            BitmapBuilder(200, bits == 24 ? 400 : 300, bits).Fill(SteppedRgb).Build();
        ASSERT_HR_EQ(Run(file, Region(0, 0, 0, 0)), S_OK);
        const std::vector<uint8_t> whole = StreamBytes(out_.get());
        ASSERT_EQ(whole.size(), file.size());
        out_.reset();
        for (int k = 1; k <= 4; ++k) {
            const std::string where = std::to_string(bits) + " bits, write " + std::to_string(k);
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
}

// Every allocation failing in turn: the probe's (the platform's route then runs, with the same
// 24-bit file) or the route's own (the writer's block: E_OUTOFMEMORY, nothing written); a
// destination that cannot grow at once grows as it is written.
TEST_F(ColourTableRouteHost, EachAllocationFailingTakesAnotherWayOrFails) {
    const std::vector<uint8_t> file = BitmapBuilder(700, 400, 24).Fill(SteppedRgb).Build();
    ASSERT_HR_EQ(Run(file, Region(0, 0, 0, 0)), S_OK);
    const std::vector<uint8_t> whole = StreamBytes(out_.get());
    ExpectNothingAlive("clean run");
    for (const Kind kind : {Kind::HeapAlloc, Kind::MemoryAlloc, Kind::GdipAlloc}) {
        for (int k = 1;; ++k) {
            const std::string where = "allocation of kind " +
                                      std::to_string(static_cast<int>(kind)) + ", call " +
                                      std::to_string(k);
            const HRESULT hr = Run(file, Region(0, 0, 0, 0),
                                   [kind, k] { host_faults::FailNth(kind, k, E_OUTOFMEMORY); });
            const bool reached = host_faults::CallCount(kind) >= k;
            host_faults::Reset();
            if (hr == S_OK) {
                EXPECT_BYTES_EQ(StreamBytes(out_.get()), whole) << where;
            } else {
                EXPECT_TRUE(hr == E_OUTOFMEMORY || hr == STG_E_MEDIUMFULL)
                    << where << ": " << test_printers::HResultText(hr);
                ExpectStartOf(whole, where);
            }
            ExpectNothingAlive(where);
            if (!reached)
                break;  // every allocation of this kind has failed once
        }
    }
}

// Beside the buffer, the route holds the destination and a block: far less than the decoded and
// the drawn page of the platform's route (each a page's size).
TEST_F(ColourTableRouteHost, HoldsTheDestinationAndABlockAtItsPeak) {
    const std::vector<uint8_t> file = BitmapBuilder(600, 800, 24).Fill(SteppedRgb).Build();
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
        ASSERT_HR_EQ(AdjustBitmapStreamCode(in.get(), out.get(), adjustment, &size), S_OK);
        const double extra = static_cast<double>(host_faults::PeakBytes() - before) /
                             static_cast<double>(file.size());
        if (route == ColourRoute::kAutomatic)
            EXPECT_LT(extra, 1.15) << "table route: the destination, a block, the pair table";
        else
            EXPECT_GT(extra, 2.9) << "platform's route: the destination, decoded and drawn pages";
    }
}

}  // namespace
