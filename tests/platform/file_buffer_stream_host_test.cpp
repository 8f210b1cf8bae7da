// Host only: what the file buffer reserves and commits, through the host layer's accounting and
// fault seam. A header that lies big costs address space, not memory; one that lies small
// costs one move; a page whose header tells the truth is reserved once and never moved; a
// reservation or commit that cannot be had fails the write, with nothing written or lost.
#include <gtest/gtest.h>

#include <vector>

#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/host/fault_injection.h"
#include "platform/memory_stream.h"
#include "platform/reserved_memory.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

using host_faults::Kind;

ULONG64 HostDeclaredSize(const BYTE* header) {
    return static_cast<ULONG64>(header[0]) | static_cast<ULONG64>(header[1]) << 8 |
           static_cast<ULONG64>(header[2]) << 16 | static_cast<ULONG64>(header[3]) << 24;
}
constexpr size_t kHostLimit = 256 * 1024 * 1024;
const FileBufferRule kHostRule = {4, HostDeclaredSize, kHostLimit};
constexpr size_t kHostChunk = 64 * 1024;

std::vector<uint8_t> HostFileDeclaring(uint32_t declared, size_t bytes) {
    std::vector<uint8_t> file(bytes);
    for (size_t i = 0; i < bytes; ++i)
        file[i] = static_cast<uint8_t>(i * 17 + (i >> 16));
    for (size_t i = 0; i < 4; ++i)
        file[i] = static_cast<uint8_t>(declared >> (8 * i));
    return file;
}

HRESULT WriteRange(IStream* stream, const std::vector<uint8_t>& file, size_t from, size_t to) {
    for (size_t at = from; at < to; at += kHostChunk) {
        const ULONG count = static_cast<ULONG>(to - at < kHostChunk ? to - at : kHostChunk);
        ULONG written = 0;
        const HRESULT hr = stream->Write(file.data() + at, count, &written);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

class FileBufferHostTest : public FaultSeamFixture<> {
  protected:
    void SetUp() override {
        FaultSeamFixture<>::SetUp();
        reservedAtStart_ = host_faults::ReservedBytes();
        ASSERT_HR_EQ(CreateFileBufferStream(&kHostRule, stream_.put()), S_OK);
        liveEmpty_ = host_faults::LiveBytes();
    }
    void TearDown() override {
        stream_.reset();
        EXPECT_EQ(host_faults::ReservedBytes(), reservedAtStart_) << "address space left reserved";
        FaultSeamFixture<>::TearDown();
    }
    // Memory the stream holds beyond an empty one, and the address space it reserves.
    size_t Committed() const { return host_faults::LiveBytes() - liveEmpty_; }
    size_t Reserved() const { return host_faults::ReservedBytes() - reservedAtStart_; }

    ComPtr<IStream> stream_;
    size_t liveEmpty_ = 0;
    size_t reservedAtStart_ = 0;
};

TEST_F(FileBufferHostTest, TrueHeaderIsReservedOnceAndNeverMoved) {
    const std::vector<uint8_t> file = HostFileDeclaring(3000000, 3000000);
    ASSERT_HR_EQ(WriteRange(stream_.get(), file, 0, file.size()), S_OK);
    EXPECT_EQ(host_faults::CallCount(Kind::VirtualReserve), 1);
    EXPECT_EQ(Reserved(), 3002368u);  // the declared size in whole pages
    EXPECT_GE(Committed(), file.size());
    EXPECT_LE(Committed(), file.size() + ReservedMemory::kCommitStep);
    EXPECT_EQ(host_faults::CallCount(Kind::MemoryAlloc), 1);  // the heap block of the header
    EXPECT_BYTES_EQ(StreamBytes(stream_.get()), file);
}

TEST_F(FileBufferHostTest, HeaderThatLiesBigCostsAddressSpaceOnly) {
    const std::vector<uint8_t> file = HostFileDeclaring(0xF0000000u, 200000);
    ASSERT_HR_EQ(WriteRange(stream_.get(), file, 0, file.size()), S_OK);
    EXPECT_EQ(Reserved(), kHostLimit);  // capped by the rule's limit
    EXPECT_LE(Committed(), file.size() + ReservedMemory::kCommitStep);
    EXPECT_BYTES_EQ(StreamBytes(stream_.get()), file);
}

TEST_F(FileBufferHostTest, HeaderThatLiesSmallCostsOneMove) {
    const std::vector<uint8_t> file = HostFileDeclaring(100000, 1000000);
    ASSERT_HR_EQ(WriteRange(stream_.get(), file, 0, file.size()), S_OK);
    EXPECT_EQ(host_faults::CallCount(Kind::VirtualReserve), 2);
    EXPECT_EQ(Reserved(), kHostLimit);  // the first reservation went with the move
    EXPECT_LE(Committed(), file.size() + ReservedMemory::kCommitStep);
    EXPECT_BYTES_EQ(StreamBytes(stream_.get()), file);
}

TEST_F(FileBufferHostTest, TrimGivesBackTheCommittedTail) {
    const std::vector<uint8_t> file = HostFileDeclaring(1000000, 1000000);
    ASSERT_HR_EQ(WriteRange(stream_.get(), file, 0, file.size()), S_OK);
    ULARGE_INTEGER size;
    size.QuadPart = 5000;
    ASSERT_HR_EQ(stream_->SetSize(size), S_OK);
    EXPECT_EQ(Committed(), 8192u);  // the pages that hold 5000 bytes
    EXPECT_BYTES_EQ(StreamBytes(stream_.get()),
                    std::vector<uint8_t>(file.begin(), file.begin() + 5000));
}

struct FaultCase {
    const char* name;
    Kind kind;
    int nth;
    uint32_t declared;    // the size the header declares
    size_t failingWrite;  // the 0-based index of the 64 KiB write that fails
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name << ": call " << c.nth << " fails, write " << c.failingWrite;
}

class FileBufferFaults : public FileBufferHostTest,
                         public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FileBufferFaults, FailedWriteWritesNothingAndTheNextGoesOn) {
    const FaultCase c = GetParam();
    const std::vector<uint8_t> file = HostFileDeclaring(c.declared, 400000);
    const size_t failAt = c.failingWrite * kHostChunk;
    ASSERT_HR_EQ(WriteRange(stream_.get(), file, 0, failAt), S_OK);
    host_faults::FailNth(c.kind, c.nth);
    ULONG written = 99;
    EXPECT_HR_EQ(stream_->Write(file.data() + failAt, kHostChunk, &written), STG_E_MEDIUMFULL);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(StreamSize(stream_.get()), failAt);
    EXPECT_BYTES_EQ(StreamBytes(stream_.get()),
                    std::vector<uint8_t>(file.begin(), file.begin() + failAt));
    // The driver's next try goes through; nothing was lost.
    host_faults::Reset();
    ASSERT_HR_EQ(SeekTo(stream_.get(), failAt), S_OK);
    ASSERT_HR_EQ(WriteRange(stream_.get(), file, failAt, file.size()), S_OK);
    EXPECT_BYTES_EQ(StreamBytes(stream_.get()), file);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FileBufferFaults,
    ::testing::Values(FaultCase{"reservation_from_the_header", Kind::VirtualReserve, 1, 400000, 0},
                      FaultCase{"first_commit", Kind::VirtualCommit, 1, 400000, 0},
                      FaultCase{"commit_midway", Kind::VirtualCommit, 1, 400000, 3},
                      FaultCase{"reservation_of_the_move", Kind::VirtualReserve, 1, 70000, 1},
                      FaultCase{"commit_of_the_move", Kind::VirtualCommit, 1, 70000, 1}),
    test_printers::CaseName());

}  // namespace
