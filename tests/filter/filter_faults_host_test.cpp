// Host-only: the filter when memory runs out or the buffer stream fails, with the host's fault
// seam; nothing is lost, leaked or reported as success.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/fault_injection.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/test_printers.h"
#include "tools/common/simulated_driver.h"

namespace {

using host_faults::Kind;
using test_bitmaps::GreyBitmap;

class FilterFaultsHostTest : public FaultSeamFixture<TraceCatchingAcquisitionTest> {
  protected:
    IWiaTransferCallback* Filter() { return AsCallback(filter.get()); }
};

std::vector<uint8_t> FaultPage() {
    return GreyBitmap(64, 32, [](LONG x, LONG y) { return static_cast<uint8_t>(x + y); });
}

}  // namespace

// A page whose filter stream or buffer cannot be made is not lost (this used to answer the
// driver E_OUTOFMEMORY, losing the page): the driver writes it into the application's stream
// itself, every message tells the driver's own count, as in pass-through, one line says why,
// and the next page is buffered and adjusted again.
TEST_F(FilterFaultsHostTest, PageWhoseBufferCannotBeMadeGoesStraightToTheApplication) {
    const struct {
        const char* name;
        Kind kind;
        int k;
        const wchar_t* line;
    } cases[] = {
        // The filter stream is the first heap block of a page's transfer.
        {"filter stream refused", Kind::HeapAlloc, 1,
         L"TAMOSCN_ImageFilter: image delivered as written, not adjusted: the page's filter "
         L"stream could not be made, 0x8007000E (E_OUTOFMEMORY)\n"},
        // The application's stream is the first memory stream; the page's buffer the second.
        {"buffer refused", Kind::MemoryAlloc, 2,
         L"TAMOSCN_ImageFilter: image delivered as written, not adjusted: the page's buffer "
         L"could not be made, 0x8007000E (E_OUTOFMEMORY)\n"},
    };
    const std::vector<uint8_t> page = FaultPage();
    simulated::DriverOptions options;
    options.chunkBytes = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Initialise(100, 0);
        CaughtTraceLines().clear();
        host_faults::FailNth(c.kind, c.k);
        const simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), page, options);
        const int calls = host_faults::CallCount(c.kind);
        host_faults::Reset();
        ASSERT_GE(calls, c.k) << "the armed allocation was never asked for";
        EXPECT_HR_EQ(run.getNextStream, S_OK);
        EXPECT_HR_EQ(run.writeFailure, S_OK);
        EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
        EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), page);
        const std::vector<ReceivedMessage>& messages = app->Messages();
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages.front().params.ulTransferredBytes, 1000u);  // not 0, as when buffered
        EXPECT_EQ(messages.back().params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
        EXPECT_EQ(messages.back().params.ulTransferredBytes, page.size());
        EXPECT_EQ(CaughtTraceLines(), std::vector<std::wstring>{c.line});
        EXPECT_FALSE(filter->HasCurrentFilterStream());
        EXPECT_FALSE(filter->IsStopped());

        const simulated::TransferRecord next = simulated::RunDriverTransfer(Filter(), page);
        EXPECT_HR_EQ(next.endOfStreamAnswer, S_OK);
        const std::vector<uint8_t> adjusted = EngineResult(page, 100, 0);
        EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), adjusted);
        EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, adjusted.size());
    }
}

TEST_F(FilterFaultsHostTest, BufferGrowthRefusedForMemoryHandsThePageOver) {
    Initialise(100, 0);
    simulated::DriverOptions options;
    options.chunkBytes = 1000;
    // The buffer's first commit past its first 64 KiB fails.
    host_faults::FailNth(Kind::VirtualCommit, 2);
    const std::vector<uint8_t> page = GreyBitmap(300, 400, [](LONG, LONG) { return uint8_t(1); });
    simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), page, options);
    host_faults::Reset();
    EXPECT_HR_EQ(run.getNextStream, S_OK);
    // Memory refused to the buffer loses no page: what was buffered and the rest of
    // the driver's writes reach the application as written, told their true size, and
    // adjusting goes on.
    EXPECT_HR_EQ(run.writeFailure, S_OK);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), page);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, page.size());
    EXPECT_FALSE(filter->IsStopped());
}

// The engine's own working memory refused (the writer's block, after the filter stream) loses
// no page: the driver's bytes reach the application, told their true size, with one line that
// says why, and the next page is adjusted. (This used to answer the driver E_OUTOFMEMORY and
// deliver nothing.)
TEST_F(FilterFaultsHostTest, EnginesOwnMemoryRefusedDeliversThePageAsWritten) {
    Initialise(100, 0);
    CaughtTraceLines().clear();
    const std::vector<uint8_t> page = FaultPage();
    host_faults::FailNth(Kind::HeapAlloc, 2);
    simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), page);
    const int calls = host_faults::CallCount(Kind::HeapAlloc);
    host_faults::Reset();
    ASSERT_GE(calls, 2) << "the writer's block was never asked for";
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), page);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, page.size());
    EXPECT_EQ(CaughtTraceLines(),
              std::vector<std::wstring>{
                  L"TAMOSCN_ImageFilter: image delivered as written, not adjusted: the engine was "
                  L"refused memory, 0x8007000E (E_OUTOFMEMORY): " +
                  std::to_wstring(page.size()) + L" bytes\n"});
    EXPECT_FALSE(filter->IsStopped());

    const simulated::TransferRecord next = simulated::RunDriverTransfer(Filter(), page);
    EXPECT_HR_EQ(next.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), EngineResult(page, 100, 0));
}

// The engine reads the buffer's bytes in place; the platform's decoder reads them through a
// stream, whose failing read or seek fails the adjustment (a 16-bit page goes to the decoder).
TEST_F(FilterFaultsHostTest, FailingBufferReadsFailTheAdjustment) {
    const std::vector<uint8_t> page = test_bitmaps::BitmapBuilder(16, 8, 16).Build();
    const Kind kinds[] = {Kind::StreamRead, Kind::StreamSeek};
    for (Kind kind : kinds) {
        Initialise(100, 0);
        simulated::DriverOptions options;
        options.skipEndOfStream = true;
        ASSERT_HR_EQ(simulated::RunDriverTransfer(Filter(), page, options).getNextStream, S_OK);
        host_faults::FailNth(kind, 1, STG_E_INVALIDFUNCTION);
        WiaTransferParams end = {WIA_TRANSFER_MSG_END_OF_STREAM, 100, page.size(), S_OK};
        EXPECT_HR_EQ(Filter()->TransferCallback(0, &end), STG_E_INVALIDFUNCTION);
        host_faults::Reset();
        EXPECT_EQ(app->Messages().back().params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
        EXPECT_TRUE(filter->IsStopped());
    }
}

TEST_F(FilterFaultsHostTest, PreviewNamesThatCannotBeCopied) {
    Initialise(100, 0);
    ComPtr<FakeItem> child = FakeItem::Create();
    child->SetScanItem(0, 0);
    child->SetLong(WIA_IPS_XRES, 100);
    child->SetLong(WIA_IPS_YRES, 100);
    child->SetLong(WIA_IPS_MAX_HORIZONTAL_SIZE, 8500);
    child->SetLong(WIA_IPS_MAX_VERTICAL_SIZE, 11700);
    ComPtr<IStream> input = StreamWithBytes(FaultPage());
    // Allocation 1 is the item's own value of the full name; 2 the reader's copy. Item name
    // copies come before: 1 and 2 are the item name's, 3 and 4 the full name's.
    host_faults::FailNth(Kind::SysAllocString, 4);
    EXPECT_HR_EQ(filter->FilterPreviewImage(0, child.get(), RECT{0, 0, 64, 32}, input.get()),
                 E_OUTOFMEMORY);
    EXPECT_EQ(app->GetNextStreamCalls(), 0);
    EXPECT_EQ(child->References(), 1u);
}
