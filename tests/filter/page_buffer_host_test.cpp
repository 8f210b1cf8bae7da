// Host only: the filter stream's buffer as the driver fills it, through the host layer's
// accounting and fault seam: a header that lies big commits no more than what arrived, one
// that lies small still takes every byte, and a reservation or commit that cannot be had
// hands the page over to the application's stream, the driver's write made there.
#include <gtest/gtest.h>

#include <vector>

#include "filter/kb_filter_stream.h"
#include "platform/host/fault_injection.h"
#include "platform/reserved_memory.h"
#include "platform/trace.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/caught_trace.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/test_printers.h"

namespace {

using host_faults::Kind;
using test_bitmaps::GreyBitmap;

constexpr size_t kChunk = 64 * 1024;

std::vector<uint8_t> BufferPage(LONG width, LONG height) {
    return GreyBitmap(width, height, [](LONG x, LONG y) { return static_cast<uint8_t>(x ^ y); });
}

// The file with the info header's height replaced (the rows stay as they are).
std::vector<uint8_t> WithDeclaredHeight(std::vector<uint8_t> file, LONG height) {
    for (int i = 0; i < 4; ++i)
        file[22 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (8 * i));
    return file;
}

HRESULT WriteInChunks(IStream* stream, const std::vector<uint8_t>& file) {
    for (size_t at = 0; at < file.size(); at += kChunk) {
        const ULONG count =
            static_cast<ULONG>(file.size() - at < kChunk ? file.size() - at : kChunk);
        ULONG written = 0;
        const HRESULT hr = stream->Write(file.data() + at, count, &written);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

class PageBufferHostTest : public FaultSeamFixture<ModuleCountTest> {
  protected:
    void SetUp() override {
        FaultSeamFixture<ModuleCountTest>::SetUp();
        reservedAtStart_ = host_faults::ReservedBytes();
        destination_ = EmptyStream();
        stream_ = KBFilterStream::Create();
        ASSERT_TRUE(stream_);
        ASSERT_HR_EQ(stream_->AttachDestination(100, 0, destination_.get()), S_OK);
        liveEmpty_ = host_faults::LiveBytes();
    }
    void TearDown() override {
        stream_.reset();
        destination_.reset();
        EXPECT_EQ(host_faults::ReservedBytes(), reservedAtStart_) << "address space left reserved";
        FaultSeamFixture<ModuleCountTest>::TearDown();
    }
    size_t Committed() const { return host_faults::LiveBytes() - liveEmpty_; }
    size_t Reserved() const { return host_faults::ReservedBytes() - reservedAtStart_; }

    ComPtr<IStream> destination_;
    ComPtr<KBFilterStream> stream_;
    size_t liveEmpty_ = 0;
    size_t reservedAtStart_ = 0;
};

TEST_F(PageBufferHostTest, HeaderThatLiesBigCommitsOnlyWhatArrived) {
    // 600 rows arrive of the 100,000 declared (a 60 MB file).
    const std::vector<uint8_t> file = WithDeclaredHeight(BufferPage(600, 600), 100000);
    ASSERT_HR_EQ(WriteInChunks(stream_.get(), file), S_OK);
    EXPECT_GE(Reserved(), 1078u + 600u * 100000);
    EXPECT_GE(Committed(), file.size());
    EXPECT_LE(Committed(), file.size() + ReservedMemory::kCommitStep);
    EXPECT_EQ(StreamSize(stream_.get()), file.size());
}

TEST_F(PageBufferHostTest, HeaderThatLiesSmallStillTakesEveryByte) {
    const std::vector<uint8_t> whole = BufferPage(600, 600);
    const std::vector<uint8_t> file = WithDeclaredHeight(whole, 10);
    ASSERT_HR_EQ(WriteInChunks(stream_.get(), file), S_OK);
    EXPECT_EQ(host_faults::CallCount(Kind::VirtualReserve), 2);  // one move, past 10 rows
    EXPECT_BYTES_EQ(StreamBytes(stream_.get()), file);
    // The engine sees the file the driver wrote, as from a plain stream.
    ASSERT_HR_EQ(stream_->ApplyAdjustments().code, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(destination_.get()), EngineResult(file, 100, 0));
}

TEST_F(PageBufferHostTest, TruePageIsReservedOnceAndAdjustedAsFromAPlainStream) {
    const std::vector<uint8_t> file = BufferPage(700, 500);
    ASSERT_HR_EQ(WriteInChunks(stream_.get(), file), S_OK);
    EXPECT_EQ(host_faults::CallCount(Kind::VirtualReserve), 1);
    EXPECT_EQ(Reserved(), (file.size() + 4095) / 4096 * 4096);
    ASSERT_HR_EQ(stream_->ApplyAdjustments().code, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(destination_.get()), EngineResult(file, 100, 0));
}

// Memory refused to the buffer does not fail the driver's write: the page goes on in the
// application's stream, as written (its trace line comes at the end of stream).
TEST_F(PageBufferHostTest, ReservationOrCommitThatCannotBeHadHandsThePageOver) {
    const Kind kinds[] = {Kind::VirtualReserve, Kind::VirtualCommit};
    for (Kind kind : kinds) {
        SCOPED_TRACE(kind == Kind::VirtualReserve ? "reserve" : "commit");
        destination_ = EmptyStream();  // a stream of its own for each kind
        stream_ = KBFilterStream::Create();
        ASSERT_TRUE(stream_);
        ASSERT_HR_EQ(stream_->AttachDestination(100, 0, destination_.get()), S_OK);
        CaughtTraceLines().clear();
        SetTraceSinkForTests(&CatchTraceLine);
        host_faults::FailNth(kind, 1);
        const std::vector<uint8_t> file = BufferPage(300, 300);
        ULONG written = 99;
        EXPECT_HR_EQ(stream_->Write(file.data(), kChunk, &written), S_OK);
        host_faults::Reset();
        EXPECT_EQ(written, kChunk);
        EXPECT_TRUE(stream_->HandedOver());
        EXPECT_HR_EQ(stream_->HandOverCause(), E_OUTOFMEMORY);
        EXPECT_EQ(Reserved(), 0u) << "the buffer's reservation outlived the hand-over";
        EXPECT_BYTES_EQ(StreamBytes(destination_.get()),
                        std::vector<uint8_t>(file.begin(), file.begin() + kChunk));
        SetTraceSinkForTests(nullptr);
        EXPECT_EQ(CaughtTraceLines().size(), 0u) << "a line before the end of stream";
    }
}

}  // namespace
