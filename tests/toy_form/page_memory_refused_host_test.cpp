// Host only: a page whose buffer is refused memory before its limit is handed over, not lost.
// With the host's fault seam refusing the buffer's reservation or one of its commits, what was
// buffered goes to the application's stream, the rest of the driver's data passes straight
// through, unadjusted, the application is told the true size, and one trace line says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "platform/bstr.h"
#include "platform/host/fault_injection.h"
#include "platform/stream_size.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/test_printers.h"
#include "tests/toy_form/handed_over_checks.h"
#include "tests/toy_form/toy_form.h"
#include "tools/common/simulated_driver.h"

namespace {

using host_faults::Kind;

// The driver's writes: 64 KiB, the buffer's commit step, is 8 of them.
constexpr size_t kRefusalChunk = 8192;

// A toy page of three commit steps and one byte: with writes of kRefusalChunk, its last write
// is that one byte, and it needs a commit of its own.
std::vector<uint8_t> RefusalToyPage() {
    std::vector<uint8_t> page(3 * 64 * 1024 + 1);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    std::copy_n("TOY1", 4, page.begin());
    return page;
}

// A grey bitmap file of about 120 KB, whose header declares its size (the buffer reserves it
// at the header).
std::vector<uint8_t> RefusalBitmapPage() {
    return test_bitmaps::GreyBitmap(400, 300,
                                    [](LONG x, LONG y) { return static_cast<uint8_t>(x * 3 + y); });
}

std::string Narrowed(const std::wstring& line) {
    return std::string(line.begin(), line.end());
}

class PageMemoryRefusedHostTest : public FaultSeamFixture<TraceCatchingAcquisitionTest> {
  protected:
    void InitialiseOn(const GUID& itemFormat) {
        Initialise(100, 50);
        filter = ImageFilter::Create(ToyFormList());
        ASSERT_HR_EQ(filter->InitializeFilter(item.get(), app.get()), S_OK);
        item->SetGuid(WIA_IPA_FORMAT, itemFormat);
        CaughtTraceLines().clear();
    }
    simulated::TransferRecord SendPage(const std::vector<uint8_t>& page, size_t chunk,
                                       bool skipEndOfStream = false) {
        simulated::DriverOptions options;
        options.chunkBytes = chunk;
        options.skipEndOfStream = skipEndOfStream;
        return simulated::RunDriverTransfer(AsCallback(filter.get()), page, options);
    }
    // The buffer's calls of `kind` while the driver writes `page`, before its end of stream.
    int GrowthCalls(const GUID& itemFormat, const std::vector<uint8_t>& page, size_t chunk,
                    Kind kind) {
        InitialiseOn(itemFormat);
        host_faults::Reset();
        SendPage(page, chunk, true);
        const int calls = host_faults::CallCount(kind);
        host_faults::Reset();
        filter.reset();  // the page never ended: its stream goes with the filter
        return calls;
    }
    static std::string Lines() {
        std::string all;
        for (const std::wstring& line : CaughtTraceLines())
            all += "  " + Narrowed(line) + "\n";
        return all.empty() ? "  (no line)\n" : all;
    }
    size_t MemoryLines() const {
        return static_cast<size_t>(std::count_if(
            CaughtTraceLines().begin(), CaughtTraceLines().end(), [](const std::wstring& line) {
                return line.find(L"could not grow past") != std::wstring::npos;
            }));
    }
};

// The buffer refused its first growth (the reservation at a bitmap's header, after the header
// bytes held on the heap; a toy page's first commit), a commit mid-page and the commit of the
// page's last byte: the application holds the driver's bytes, is told their size, 0 on each
// status message until the page was handed over and the driver's count after; one line names
// the bytes buffered when memory ran out.
TEST_F(PageMemoryRefusedHostTest, ARefusedGrowthHandsThePageOverAsWritten) {
    const size_t headerHeld = (kPageHeaderBytes - 1) / 10 * 10;  // written 10 bytes a time
    const struct {
        const char* name;
        const GUID* itemFormat;
        std::vector<uint8_t> page;
        size_t chunk;
        Kind kind;
        int refused;  // the refused call of `kind`; 0: the last of the writes
        size_t held;  // the bytes buffered when it was refused
    } cases[] = {
        {"bitmap, reservation at the header", &WiaImgFmt_BMP, RefusalBitmapPage(), 10,
         Kind::VirtualReserve, 1, headerHeld},
        {"bitmap, a commit mid-page", &WiaImgFmt_BMP, RefusalBitmapPage(), kRefusalChunk,
         Kind::VirtualCommit, 2, 64 * 1024},
        {"toy, the first commit", &kToyItemFormat, RefusalToyPage(), kRefusalChunk,
         Kind::VirtualCommit, 1, 0},
        {"toy, a commit mid-page", &kToyItemFormat, RefusalToyPage(), kRefusalChunk,
         Kind::VirtualCommit, 2, 64 * 1024},
        {"toy, the commit of the last byte", &kToyItemFormat, RefusalToyPage(), kRefusalChunk,
         Kind::VirtualCommit, 0, 3 * 64 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " (page of " << c.page.size() << " bytes)");
        const int refused =
            c.refused ? c.refused : GrowthCalls(*c.itemFormat, c.page, c.chunk, c.kind);
        InitialiseOn(*c.itemFormat);
        host_faults::FailNth(c.kind, refused);
        const simulated::TransferRecord run = SendPage(c.page, c.chunk);
        host_faults::Reset();
        EXPECT_HR_EQ(run.writeFailure, S_OK);
        EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
        EXPECT_FALSE(filter->IsStopped());
        EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), c.page);

        const std::vector<ReceivedMessage>& messages = app->Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().params.ulTransferredBytes, c.page.size());
        size_t written = 0;
        for (size_t i = 0; i + 1 < messages.size(); ++i) {
            written = std::min(written + c.chunk, c.page.size());
            const ULONG64 told = written > c.held ? written : 0;
            EXPECT_EQ(messages[i].params.ulTransferredBytes, told) << "status message " << i;
        }
        ASSERT_EQ(CaughtTraceLines().size(), 1u) << Lines();
        const std::wstring& line = CaughtTraceLines().back();
        const std::wstring why = L"the buffer could not grow past " + std::to_wstring(c.held) +
                                 L" bytes (memory), 0x8007000E (E_OUTOFMEMORY)";
        EXPECT_NE(line.find(why), std::wstring::npos) << Narrowed(line);
        EXPECT_NE(line.find(std::to_wstring(c.page.size()) + L" bytes"), std::wstring::npos)
            << Narrowed(line);
    }
}

// A feeder batch: a page whose buffer was refused memory, then one that is buffered and
// adjusted again.
TEST_F(PageMemoryRefusedHostTest, TheNextPageOfABatchIsAdjustedAgain) {
    const std::vector<uint8_t> first = RefusalToyPage();
    InitialiseOn(kToyItemFormat);
    host_faults::FailNth(Kind::VirtualCommit, 2);
    ASSERT_HR_EQ(SendPage(first, kRefusalChunk).endOfStreamAnswer, S_OK);
    host_faults::Reset();
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), first);

    std::vector<uint8_t> next = {'T', 'O', 'Y', '1', 0, 1, 2, 250, 255};
    ASSERT_HR_EQ(SendPage(next, 4).endOfStreamAnswer, S_OK);
    for (size_t i = 4; i < next.size(); ++i)
        next[i] = static_cast<uint8_t>(255 - next[i]);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), next);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, next.size());
    EXPECT_EQ(MemoryLines(), 1u) << Lines();
}

// The application's stream failing while the buffered bytes are handed over (its first or
// second write of them): the driver's write receives the failure, the application is told the
// bytes its stream took, which are the start of the page, nothing more is written into it,
// and adjusting stops; no line claims the page was delivered.
TEST_F(PageMemoryRefusedHostTest, AFailingApplicationStreamDuringTheCopyLosesNothingSilently) {
    const std::vector<uint8_t> page = RefusalToyPage();
    const struct {
        const char* name;
        int refusedCommit;  // two 64 KiB pieces held when the third commit is refused
        int failingWrite;   // of the application's stream
        size_t heldAfterwards;
    } cases[] = {
        {"the copy's first write", 3, 1, 0},
        {"the copy's second write", 3, 2, 64 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InitialiseOn(kToyItemFormat);
        ComPtr<FaultyStream> failing = FaultyStream::Create(EmptyStream().get());
        failing->FailNth(StreamOp::Write, c.failingWrite, kWriteFault);
        app->HandOut(failing.get());
        host_faults::FailNth(Kind::VirtualCommit, c.refusedCommit);
        const simulated::TransferRecord run = SendPage(page, kRefusalChunk);
        host_faults::Reset();
        EXPECT_HR_EQ(run.writeFailure, kWriteFault);
        ExpectStartOfPageHeld(failing.get(), c.failingWrite, page, c.heldAfterwards, *app.get());
        EXPECT_HR_EQ(run.endOfStreamAnswer, kWriteFault);
        EXPECT_TRUE(filter->IsStopped());
        EXPECT_EQ(MemoryLines(), 0u) << Lines();
    }
}

// A driver's SetSize that the buffer cannot have memory for hands the page over as a write
// does, and is then made on the application's stream.
TEST_F(PageMemoryRefusedHostTest, ARefusedSetSizeHandsThePageOver) {
    InitialiseOn(kToyItemFormat);
    const Bstr name(L"Flatbed");
    const Bstr fullName(L"0000\\Root\\Flatbed");
    ComPtr<IStream> stream;
    ASSERT_HR_EQ(
        AsCallback(filter.get())->GetNextStream(0, name.get(), fullName.get(), stream.put()), S_OK);
    const std::vector<uint8_t> start = {'T', 'O', 'Y', '1', 9, 8, 7};
    ULONG written = 0;
    ASSERT_HR_EQ(stream->Write(start.data(), static_cast<ULONG>(start.size()), &written), S_OK);
    EXPECT_EQ(StreamSize(app->LastStream()), 0u);  // still buffered
    host_faults::FailNth(Kind::VirtualCommit, 1);
    ULARGE_INTEGER size;
    size.QuadPart = 200 * 1024;  // past the first commit step
    EXPECT_HR_EQ(stream->SetSize(size), S_OK);
    host_faults::Reset();
    EXPECT_EQ(StreamSize(app->LastStream()), size.QuadPart);
    std::vector<uint8_t> head = StreamBytes(app->LastStream());
    head.resize(start.size());
    EXPECT_BYTES_EQ(head, start);
}

}  // namespace
