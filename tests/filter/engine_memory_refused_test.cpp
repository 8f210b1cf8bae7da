// A page whose adjustment the engine gives up for want of its own memory reaches the
// application as the driver wrote it, where the page begins in the application's stream, also
// after the engine wrote part of its file there: nothing of what the engine wrote stays, the
// size told is the driver's bytes' count, one line says why and the next page is adjusted. A
// stream that cannot be put back, and the application's stream refusing memory itself, stay
// failures. The engine's refusal comes from a page form of these tests, which writes a given
// number of bytes of its own and then answers E_OUTOFMEMORY.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/destination_writer.h"
#include "engine/page_forms.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/test_printers.h"
#include "tools/common/simulated_driver.h"

namespace {

// The refusing form's state: how many pages it still refuses, and how many bytes of its own
// (kEngineByte) it writes into the destination before it does.
int g_refusalsLeft = 0;
size_t g_engineBytes = 0;
constexpr uint8_t kEngineByte = 0xE7;

PageAnswer AdjustOrRefuseMemory(const BYTE* file, size_t size, IStream* destination,
                                const Adjustment& adjustment) {
    const PageForm& bitmapFile = *RegisteredPageForms().begin();
    if (g_refusalsLeft == 0)
        return bitmapFile.adjust(file, size, destination, adjustment);
    --g_refusalsLeft;
    // A file of twice the page's size begun, as a writer grows the destination for it, and
    // given up after g_engineBytes: the writer gives back its growth as it goes.
    DestinationWriter out(destination);
    if (FAILED(out.Begin(2 * size + g_engineBytes)))
        return PageAnswer::Failed(E_OUTOFMEMORY, 0);
    const std::vector<uint8_t> own(g_engineBytes, kEngineByte);
    if (!own.empty() && FAILED(out.Put(own.data(), own.size())))
        return PageAnswer::Failed(out.Result(), out.Written());
    return PageAnswer::Failed(E_OUTOFMEMORY, out.Written());
}

// The registered forms, the first (bitmap file) adjusting through AdjustOrRefuseMemory.
class RefusingFormList {
  public:
    RefusingFormList() {
        const PageFormList& registered = RegisteredPageForms();
        rows_.assign(registered.rows, registered.rows + registered.count);
        rows_[0].adjust = AdjustOrRefuseMemory;
        list_ = {rows_.data(), rows_.size()};
    }
    const PageFormList& Forms() const { return list_; }

  private:
    std::vector<PageForm> rows_;
    PageFormList list_;
};

// A grey page of 73,078 bytes: more than one writer block, less than two.
std::vector<uint8_t> RefusedPage() {
    return test_bitmaps::GreyBitmap(300, 240,
                                    [](LONG x, LONG y) { return static_cast<uint8_t>(x * 5 + y); });
}

// What the application's stream holds before the page: an earlier page of its own file.
const std::vector<uint8_t> kEarlierBytes(300, 0x5A);

std::vector<uint8_t> Joined(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<uint8_t> all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

class EngineMemoryRefusedTest : public TraceCatchingAcquisitionTest {
  protected:
    // A filter over the refusing forms, whose application hands out `stream`, positioned
    // after the earlier bytes it holds.
    void InitialiseRefusing(int refusals, size_t engineBytes, IStream* stream) {
        g_refusalsLeft = refusals;
        g_engineBytes = engineBytes;
        Initialise(100, 0);
        filter = ImageFilter::Create(forms_.Forms());
        ASSERT_HR_EQ(filter->InitializeFilter(item.get(), app.get()), S_OK);
        LARGE_INTEGER end = {};
        ASSERT_HR_EQ(stream->Seek(end, STREAM_SEEK_END, nullptr), S_OK);
        app->HandOut(stream);
        CaughtTraceLines().clear();
    }
    void TearDown() override {
        g_refusalsLeft = 0;
        TraceCatchingAcquisitionTest::TearDown();
    }
    IWiaTransferCallback* Filter() { return AsCallback(filter.get()); }

  private:
    RefusingFormList forms_;
};

}  // namespace

// Nothing, one block or three blocks of the engine's (more than the page holds) in the
// application's stream when the engine gives up: only the driver's bytes follow the earlier
// ones, and in a batch the next page is adjusted after them.
TEST_F(EngineMemoryRefusedTest, PageGoesAsWrittenWhereItBegins) {
    const struct {
        const char* name;
        size_t engineBytes;
    } cases[] = {
        {"the engine's first allocation refused, nothing written", 0},
        {"refused after one block of the file", DestinationWriter::kBlockBytes},
        {"refused after more than the page", 3 * DestinationWriter::kBlockBytes},
    };
    const std::vector<uint8_t> page = RefusedPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IStream> stream = StreamWithBytes(kEarlierBytes);
        InitialiseRefusing(1, c.engineBytes, stream.get());
        simulated::DriverOptions options;
        options.chunkBytes = 5000;
        const simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), page, options);
        EXPECT_HR_EQ(run.writeFailure, S_OK);
        EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
        EXPECT_BYTES_EQ(StreamBytes(stream.get()), Joined(kEarlierBytes, page));
        EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, page.size());
        EXPECT_EQ(CaughtTraceLines(),
                  std::vector<std::wstring>{
                      L"TAMOSCN_ImageFilter: image delivered as written, not adjusted: the "
                      L"engine was refused memory, 0x8007000E (E_OUTOFMEMORY): " +
                      std::to_wstring(page.size()) + L" bytes\n"});
        EXPECT_FALSE(filter->IsStopped());

        const simulated::TransferRecord next = simulated::RunDriverTransfer(Filter(), page);
        EXPECT_HR_EQ(next.endOfStreamAnswer, S_OK);
        const std::vector<uint8_t> adjusted = EngineResult(page, 100, 0);
        EXPECT_BYTES_EQ(StreamBytes(stream.get()), Joined(Joined(kEarlierBytes, page), adjusted));
        EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, adjusted.size());
        filter.reset();
    }
}

// A stream that cannot seek takes the page where it stands when the engine wrote nothing; once
// the engine wrote there it cannot be put back, and the failure stays, told as the bytes that
// reached it.
TEST_F(EngineMemoryRefusedTest, StreamThatCannotSeekIsPutBackOnlyWhenNothingWasWritten) {
    const struct {
        const char* name;
        size_t engineBytes;
        bool delivered;
    } cases[] = {
        {"nothing written", 0, true},
        {"one block written", DestinationWriter::kBlockBytes, false},
    };
    const std::vector<uint8_t> page = RefusedPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IStream> inner = StreamWithBytes(kEarlierBytes);
        ComPtr<FaultyStream> pipe = FaultyStream::Create(inner.get());
        ASSERT_TRUE(pipe);
        InitialiseRefusing(1, c.engineBytes, inner.get());
        app->HandOut(pipe.get());
        pipe->FailNth(StreamOp::Seek, 1, STG_E_INVALIDFUNCTION, /*sticky=*/true);
        const simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), page);
        pipe->Disarm();
        const std::vector<uint8_t> held = StreamBytes(inner.get());
        if (c.delivered) {
            EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
            EXPECT_BYTES_EQ(held, Joined(kEarlierBytes, page));
            EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, page.size());
            EXPECT_FALSE(filter->IsStopped());
        } else {
            EXPECT_HR_EQ(run.endOfStreamAnswer, E_OUTOFMEMORY);
            EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, c.engineBytes);
            EXPECT_EQ(held.size(), kEarlierBytes.size() + c.engineBytes);
            EXPECT_TRUE(filter->IsStopped());
        }
        filter.reset();
    }
}

// E_OUTOFMEMORY from the application's own stream (one that cannot grow) is its failure, not
// the engine's: the page is not copied after it.
TEST_F(EngineMemoryRefusedTest, ApplicationStreamRefusingMemoryStaysAFailure) {
    ComPtr<IStream> inner = StreamWithBytes({});
    ComPtr<FaultyStream> full = FaultyStream::Create(inner.get());
    ASSERT_TRUE(full);
    InitialiseRefusing(0, 0, inner.get());
    app->HandOut(full.get());
    full->FailNth(StreamOp::Write, 1, E_OUTOFMEMORY);
    const simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), RefusedPage());
    EXPECT_HR_EQ(run.endOfStreamAnswer, E_OUTOFMEMORY);
    EXPECT_EQ(full->Calls(StreamOp::Write), 1);
    EXPECT_EQ(StreamSize(inner.get()), 0u);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, 0u);
    EXPECT_TRUE(filter->IsStopped());
}
