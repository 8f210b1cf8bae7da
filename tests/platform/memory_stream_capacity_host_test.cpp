// Host only: how much memory the memory stream holds, through the live-memory accounting.
// SetSize gives the stream exactly the memory asked for, growing or trimming, so that a
// destination grown once to a file's size and a buffer trimmed to what was written hold no
// spare capacity; a trim that cannot be had keeps the content and succeeds.
#include <gtest/gtest.h>

#include <vector>

#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/host/fault_injection.h"
#include "platform/memory_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

using host_faults::Kind;

class MemoryStreamCapacity : public ::testing::Test {
  protected:
    void SetUp() override {
        host_faults::Reset();
        ASSERT_HR_EQ(CreateMemoryStream(stream_.put()), S_OK);
        emptyLive_ = host_faults::LiveBytes();
    }
    void TearDown() override {
        stream_.reset();
        host_faults::Reset();
    }
    // Bytes of memory the stream holds beyond an empty one.
    size_t Held() const { return host_faults::LiveBytes() - emptyLive_; }
    HRESULT SetSize(ULONG64 bytes) {
        ULARGE_INTEGER size;
        size.QuadPart = bytes;
        return stream_->SetSize(size);
    }

    ComPtr<IStream> stream_;
    size_t emptyLive_ = 0;
};

TEST_F(MemoryStreamCapacity, SetSizeTakesExactlyWhatItIsAsked) {
    const size_t sizes[] = {1, 4095, 4097, 3 * 1024 * 1024 + 17, 35 * 1000 * 1000};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        ASSERT_HR_EQ(SetSize(size), S_OK);
        EXPECT_EQ(StreamSize(stream_.get()), size);
        EXPECT_EQ(Held(), size);
    }
}

TEST_F(MemoryStreamCapacity, SetSizeToTheWrittenSizeTrimsTheSpareCapacity) {
    std::vector<uint8_t> chunk(64 * 1024);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<uint8_t>(i * 13);
    constexpr size_t kChunks = 41;  // grown geometrically past 2.6 MB
    for (size_t i = 0; i < kChunks; ++i)
        ASSERT_HR_EQ(stream_->Write(chunk.data(), static_cast<ULONG>(chunk.size()), nullptr), S_OK);
    const size_t written = kChunks * chunk.size();
    ASSERT_GT(Held(), written);  // the spare capacity of geometric growth

    ASSERT_HR_EQ(SetSize(written), S_OK);
    EXPECT_EQ(Held(), written);
    const std::vector<uint8_t> bytes = StreamBytes(stream_.get());
    ASSERT_EQ(bytes.size(), written);
    for (size_t i = 0; i < kChunks; ++i)
        EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), bytes.begin() + i * chunk.size()));
    // Writing on from there grows as before.
    EXPECT_HR_EQ(stream_->Write(chunk.data(), static_cast<ULONG>(chunk.size()), nullptr), S_OK);
    EXPECT_EQ(StreamSize(stream_.get()), written + chunk.size());
}

TEST_F(MemoryStreamCapacity, TrimmingAsksTheAllocatorForNothing) {
    ASSERT_HR_EQ(SetSize(1 << 20), S_OK);
    host_faults::FailNth(Kind::MemoryAlloc, 1);
    EXPECT_HR_EQ(SetSize(1000), S_OK);
    EXPECT_EQ(host_faults::CallCount(Kind::MemoryAlloc), 0);
    EXPECT_EQ(Held(), 1000u);
    EXPECT_HR_EQ(SetSize(0), S_OK);
    EXPECT_EQ(Held(), 0u);
    EXPECT_EQ(StreamBytes(stream_.get()).size(), 0u);
}

}  // namespace
