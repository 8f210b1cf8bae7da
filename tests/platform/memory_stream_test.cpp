// Our memory stream's own answers where the platform's are not fixed: argument checks, odd
// seeks, sizes beyond what memory can hold, zero-filled gaps, copies into its own clone.
// Both builds (on Windows this is the filter's buffer stream too).
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/memory_stream.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/short_writing_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

class MemoryStreamTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_HR_EQ(CreateMemoryStream(stream_.put()), S_OK); }

    void Fill(const std::vector<uint8_t>& bytes) {
        ULONG written = 0;
        ASSERT_HR_EQ(stream_->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written),
                     S_OK);
    }

    ComPtr<IStream> stream_;
    const std::vector<uint8_t> ten_ = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
};

TEST(CreateMemoryStreamArgs, NullOutPointerIsInvalidArg) {
    EXPECT_HR_EQ(CreateMemoryStream(nullptr), E_INVALIDARG);
}

TEST_F(MemoryStreamTest, NullBuffersWithACountAreInvalidPointers) {
    ULONG count = 77;
    EXPECT_HR_EQ(stream_->Read(nullptr, 1, &count), STG_E_INVALIDPOINTER);
    EXPECT_EQ(count, 0u);
    count = 77;
    EXPECT_HR_EQ(stream_->Write(nullptr, 1, &count), STG_E_INVALIDPOINTER);
    EXPECT_EQ(count, 0u);
    // A zero count needs no buffer, and writing nothing does not grow the stream.
    EXPECT_HR_EQ(stream_->Read(nullptr, 0, nullptr), S_OK);
    EXPECT_HR_EQ(stream_->Write(nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(StreamSize(stream_.get()), 0u);

    EXPECT_HR_EQ(stream_->Stat(nullptr, STATFLAG_DEFAULT), STG_E_INVALIDPOINTER);
    EXPECT_HR_EQ(stream_->Clone(nullptr), E_POINTER);
    EXPECT_HR_EQ(stream_->QueryInterface(IID_IStream, nullptr), E_POINTER);
    EXPECT_HR_EQ(stream_->CopyTo(nullptr, Size(1), nullptr, nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(MemoryStreamTest, RefusedSeeksLeaveThePositionAlone) {
    struct Case {
        DWORD origin;
        LONGLONG move;
        HRESULT expected;
    };
    const LONGLONG kMax = std::numeric_limits<LONGLONG>::max();
    const Case cases[] = {
        {STREAM_SEEK_SET, -1, STG_E_INVALIDFUNCTION},
        {STREAM_SEEK_CUR, -5, STG_E_INVALIDFUNCTION},
        {STREAM_SEEK_END, -11, STG_E_INVALIDFUNCTION},
        {STREAM_SEEK_CUR, std::numeric_limits<LONGLONG>::min(), STG_E_INVALIDFUNCTION},
        {3, 0, STG_E_INVALIDFUNCTION},
        {0xFFFFFFFFu, 0, STG_E_INVALIDFUNCTION},
        // A position whose bytes could never be allocated is refused, never wrapped.
        {STREAM_SEEK_CUR, kMax, STG_E_MEDIUMFULL},
        {STREAM_SEEK_END, kMax, STG_E_MEDIUMFULL},
    };
    Fill(ten_);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "origin " << c.origin << " move " << c.move);
        ASSERT_HR_EQ(SeekTo(stream_.get(), 4), S_OK);
        ULARGE_INTEGER position = Size(12345);
        EXPECT_HR_EQ(stream_->Seek(Offset(c.move), c.origin, &position), c.expected);
        EXPECT_EQ(position.QuadPart, 12345u);
        EXPECT_EQ(StreamPosition(stream_.get()), 4u);
    }
}

TEST_F(MemoryStreamTest, SeekPastTheEndThenWriteZeroFillsTheGap) {
    Fill(ten_);
    ASSERT_HR_EQ(stream_->Seek(Offset(6), STREAM_SEEK_END, nullptr), S_OK);
    EXPECT_EQ(StreamSize(stream_.get()), 10u);  // seeking alone does not grow
    uint8_t read = 0;
    ULONG count = 9;
    EXPECT_HR_EQ(stream_->Read(&read, 1, &count), S_OK);
    EXPECT_EQ(count, 0u);

    const uint8_t last = 0xEE;
    ASSERT_HR_EQ(stream_->Write(&last, 1, nullptr), S_OK);
    std::vector<uint8_t> expected = ten_;
    expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0xEE});
    EXPECT_BYTES_EQ(StreamBytes(stream_.get()), expected);
}

TEST_F(MemoryStreamTest, GrowingAfterAShrinkGivesZerosNotOldBytes) {
    Fill(ten_);
    ASSERT_HR_EQ(stream_->SetSize(Size(3)), S_OK);
    ASSERT_HR_EQ(stream_->SetSize(Size(8)), S_OK);
    EXPECT_BYTES_EQ(StreamBytes(stream_.get()), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0}));
}

TEST_F(MemoryStreamTest, SizesBeyondMemoryAreRefusedAndChangeNothing) {
    Fill(ten_);
    const ULONG64 kHuge = static_cast<ULONG64>(std::numeric_limits<LONGLONG>::max());
    EXPECT_HR_EQ(stream_->SetSize(Size(kHuge + 1)), STG_E_MEDIUMFULL);
    EXPECT_HR_EQ(stream_->SetSize(Size(std::numeric_limits<ULONGLONG>::max())), STG_E_MEDIUMFULL);

    // A write whose end would pass the limit writes nothing.
    ASSERT_HR_EQ(stream_->Seek(Offset(static_cast<LONGLONG>(kHuge) - 2), STREAM_SEEK_SET, nullptr),
                 S_OK);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    ULONG written = 99;
    EXPECT_HR_EQ(stream_->Write(bytes, 4, &written), STG_E_MEDIUMFULL);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(StreamSize(stream_.get()), 10u);
    EXPECT_BYTES_EQ(StreamBytes(stream_.get()), ten_);
}

TEST_F(MemoryStreamTest, LockingIsNotSupported) {
    EXPECT_HR_EQ(stream_->LockRegion(Size(0), Size(10), LOCK_WRITE), STG_E_INVALIDFUNCTION);
    EXPECT_HR_EQ(stream_->UnlockRegion(Size(0), Size(10), LOCK_WRITE), STG_E_INVALIDFUNCTION);
}

TEST_F(MemoryStreamTest, StatHasNoNameWhateverTheFlag) {
    Fill(ten_);
    for (DWORD flag : {DWORD{STATFLAG_DEFAULT}, DWORD{STATFLAG_NONAME}}) {
        STATSTG stat;
        std::memset(&stat, 0xCD, sizeof(stat));
        ASSERT_HR_EQ(stream_->Stat(&stat, flag), S_OK);
        EXPECT_EQ(stat.pwcsName, nullptr);
        EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
        EXPECT_EQ(stat.cbSize.QuadPart, 10u);
    }
}

TEST_F(MemoryStreamTest, CopyToItsOwnCloneSurvivesTheGrowth) {
    // The target shares the source's block and grows it (moving it) while the copy runs.
    std::vector<uint8_t> bytes(300000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 13);
    Fill(bytes);
    ComPtr<IStream> clone;
    ASSERT_HR_EQ(stream_->Clone(clone.put()), S_OK);  // clone sits at the end
    ASSERT_HR_EQ(SeekTo(stream_.get(), 0), S_OK);

    ULARGE_INTEGER read = Size(0), written = Size(0);
    ASSERT_HR_EQ(stream_->CopyTo(clone.get(), Size(bytes.size()), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, bytes.size());
    EXPECT_EQ(written.QuadPart, bytes.size());
    std::vector<uint8_t> doubled = bytes;
    doubled.reserve(2 * bytes.size());  // else GCC 12 warns of a copy out of bounds
    doubled.insert(doubled.end(), bytes.begin(), bytes.end());

    EXPECT_BYTES_EQ(StreamBytes(stream_.get()), doubled);
}

TEST_F(MemoryStreamTest, CopyToAFailingTargetReportsWhatWasDone) {
    std::vector<uint8_t> bytes(200000, 0x42);
    Fill(bytes);
    ASSERT_HR_EQ(SeekTo(stream_.get(), 0), S_OK);
    ComPtr<FaultyStream> target = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(target);
    target->FailNth(StreamOp::Write, 2, STG_E_MEDIUMFULL);

    ULARGE_INTEGER read = Size(0), written = Size(0);
    EXPECT_HR_EQ(stream_->CopyTo(target.get(), Size(bytes.size()), &read, &written),
                 STG_E_MEDIUMFULL);
    EXPECT_EQ(target->Calls(StreamOp::Write), 2);
    EXPECT_GT(read.QuadPart, written.QuadPart);  // the second piece was read, not written
    EXPECT_EQ(written.QuadPart, StreamSize(target->inner()));
    EXPECT_EQ(StreamPosition(stream_.get()), read.QuadPart);
    EXPECT_EQ(target->References(), 1u);
}

// A target that stores less than it was given and still answers S_OK ends the copy with
// STG_E_MEDIUMFULL: the bytes after the gap would otherwise land where the missing ones belong.
TEST_F(MemoryStreamTest, CopyToATargetThatStoresLessStopsAtTheGap) {
    std::vector<uint8_t> bytes(200000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    Fill(bytes);
    ASSERT_HR_EQ(SeekTo(stream_.get(), 0), S_OK);
    ComPtr<ShortWritingStream> target = ShortWritingStream::Create(EmptyStream().get(), 2, 1000);
    ASSERT_TRUE(target);

    ULARGE_INTEGER read = Size(0), written = Size(0);
    EXPECT_HR_EQ(stream_->CopyTo(target.get(), Size(bytes.size()), &read, &written),
                 STG_E_MEDIUMFULL);
    EXPECT_EQ(target->Writes(), 2);
    EXPECT_EQ(written.QuadPart, 64u * 1024 + 1000);
    EXPECT_EQ(written.QuadPart, target->Stored());
    const std::vector<uint8_t> start(bytes.begin(), bytes.begin() + 64 * 1024 + 1000);
    EXPECT_BYTES_EQ(StreamBytes(target->inner()), start);
}

TEST_F(MemoryStreamTest, CloneOfACloneKeepsTheMemoryUntilTheLastGoes) {
    Fill(ten_);
    ComPtr<IStream> first, second;
    ASSERT_HR_EQ(stream_->Clone(first.put()), S_OK);
    ASSERT_HR_EQ(first->Clone(second.put()), S_OK);
    stream_.reset();
    first.reset();
    EXPECT_BYTES_EQ(StreamBytes(second.get()), ten_);
    EXPECT_EQ(StreamPosition(second.get()), 10u);
}

}  // namespace

namespace {

// The block in place: what was written, shared with clones, and nothing for other streams.
TEST_F(MemoryStreamTest, BytesGivesTheContentInPlace) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(1);
    uint64_t size = 9;
    ASSERT_HR_EQ(MemoryStreamBytes(stream_.get(), &bytes, &size), S_OK);
    EXPECT_EQ(bytes, nullptr) << "an empty stream has no block";
    EXPECT_EQ(size, 0u);

    Fill(ten_);
    ASSERT_HR_EQ(MemoryStreamBytes(stream_.get(), &bytes, &size), S_OK);
    ASSERT_EQ(size, ten_.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), ten_);

    ComPtr<IStream> clone;
    ASSERT_HR_EQ(stream_->Clone(clone.put()), S_OK);
    const BYTE* cloneBytes = nullptr;
    uint64_t cloneSize = 0;
    ASSERT_HR_EQ(MemoryStreamBytes(clone.get(), &cloneBytes, &cloneSize), S_OK);
    EXPECT_EQ(cloneBytes, bytes) << "a clone shares the block";
    EXPECT_EQ(cloneSize, size);

    // SetSize trims what Bytes tells.
    ASSERT_HR_EQ(stream_->SetSize(Size(4)), S_OK);
    ASSERT_HR_EQ(MemoryStreamBytes(stream_.get(), &bytes, &size), S_OK);
    EXPECT_EQ(size, 4u);
}

TEST_F(MemoryStreamTest, BytesRefusesOtherStreamsAndNullArguments) {
    Fill(ten_);
    const BYTE* bytes = nullptr;
    uint64_t size = 0;
    EXPECT_HR_EQ(MemoryStreamBytes(nullptr, &bytes, &size), E_INVALIDARG);
    EXPECT_HR_EQ(MemoryStreamBytes(stream_.get(), nullptr, &size), E_INVALIDARG);
    EXPECT_HR_EQ(MemoryStreamBytes(stream_.get(), &bytes, nullptr), E_INVALIDARG);

    // A stream that only forwards to a memory stream is not one: its bytes come through Read.
    ComPtr<FaultyStream> wrapper = FaultyStream::Create(stream_.get());
    bytes = ten_.data();
    size = 3;
    EXPECT_HR_EQ(MemoryStreamBytes(wrapper.get(), &bytes, &size), E_NOINTERFACE);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(size, 0u);
    wrapper.reset();

    // The interface is answered through QueryInterface, with its own reference.
    void* asked = nullptr;
    ASSERT_HR_EQ(stream_->QueryInterface(IID_IStreamBytes, &asked), S_OK);
    ASSERT_NE(asked, nullptr);
    static_cast<IUnknown*>(asked)->Release();
    stream_->AddRef();
    EXPECT_EQ(stream_->Release(), 1u);
}

}  // namespace
