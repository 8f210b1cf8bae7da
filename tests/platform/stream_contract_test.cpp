// What the system relies on from a memory stream, checked against its sources: our own
// CreateMemoryStream, our file buffer (CreateFileBufferStream, with a rule that takes the
// size from whatever the first bytes say, so that it lies big and small by turns) and
// CreateStreamOnHGlobal (under Wine, the platform's own stream).
// Only answers that the platform fixes are checked here; our stream's own answers to odd
// cases are in memory_stream_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/memory_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

// Runs one set of tests over three kinds of IStream. A Factory pairs a name with a create function
// that takes only the out-pointer, and CreateOnHGlobal and CreateFileBuffer bring calls with
// further arguments to that signature. The instantiation at the end hands the factories to
// StreamContract, whose Make calls the current one through GetParam. MakeWith fills a new stream
// with Pattern bytes and leaves the position at their end, so tests seek before they read or
// overwrite. The tests make their own streams and share nothing but the constant rule.
struct Factory {
    const char* name;
    HRESULT (*create)(IStream**);
};

// Names the source in test listings instead of dumping the record's bytes.
void PrintTo(const Factory& factory, std::ostream* out) {
    *out << factory.name;
}

// The null handle makes the platform allocate a fresh memory block, and TRUE makes the last
// Release free it, so a test has only the stream to clean up.
HRESULT CreateOnHGlobal(IStream** stream) {
    return CreateStreamOnHGlobal(nullptr, TRUE, stream);
}

// The first two bytes, read as a size: the patterns below make it anything from 0 to 64 KiB.
ULONG64 FirstBytesAsSize(const BYTE* header) {
    // Low byte first. Pattern with its default seed starts 1, 8, which reads as 1 + 8 * 256 =
    // 2049: too much for a 10-byte stream, too little for one of 300000.
    return static_cast<ULONG64>(header[0] | header[1] << 8);
}
// The 2 matches the two bytes FirstBytesAsSize reads; change them together.
const FileBufferRule kLyingRule = {2, FirstBytesAsSize, 64 * 1024 * 1024};
HRESULT CreateFileBuffer(IStream** stream) {
    return CreateFileBufferStream(&kLyingRule, stream);
}

// The factor 7 is odd, so 256 bytes in a row all differ, and i >> 8 shifts the next block by one:
// index 0 gives 1, index 256 gives 2. Data displaced by a whole block or page therefore still
// shows up as a mismatch. The sequence repeats after 65536 bytes.
std::vector<uint8_t> Pattern(size_t count, uint8_t seed = 1) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

class StreamContract : public ::testing::TestWithParam<Factory> {
  protected:
    // A fatal assertion cannot be used in a function that returns a value, so a failed create is
    // only recorded here. Callers must check the result for null before using it.
    ComPtr<IStream> Make() {
        ComPtr<IStream> stream;
        EXPECT_HR_EQ(GetParam().create(stream.put()), S_OK);
        return stream;
    }
    ComPtr<IStream> MakeWith(const std::vector<uint8_t>& bytes) {
        ComPtr<IStream> stream = Make();
        if (!stream)
            return stream;
        ULONG written = 0;
        EXPECT_HR_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
        EXPECT_EQ(written, bytes.size());
        return stream;
    }
    // The fatal assertions leave only this helper; the calling test goes on after a failure.
    static void Write(IStream* stream, const std::vector<uint8_t>& bytes) {
        ULONG written = 0;
        ASSERT_HR_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
        ASSERT_EQ(written, bytes.size());
    }
    // Expects S_OK for a short read too and cuts the result to the count the stream reported, so
    // the caller sees a shortfall as a smaller vector.
    static std::vector<uint8_t> Read(IStream* stream, ULONG count) {
        std::vector<uint8_t> bytes(count);
        ULONG read = 0;
        EXPECT_HR_EQ(stream->Read(bytes.data(), count, &read), S_OK);
        bytes.resize(read);
        return bytes;
    }
};

TEST_P(StreamContract, IsEmptyAtCreation) {
    ComPtr<IStream> stream = Make();
    ASSERT_TRUE(stream);
    STATSTG stat;
    // Filled with a nonzero byte so that a field Stat leaves unset cannot pass for a size of zero.
    std::memset(&stat, 0xCD, sizeof(stat));
    ASSERT_HR_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(stat.cbSize.QuadPart, 0u);
    EXPECT_EQ(StreamPosition(stream.get()), 0u);

    // Both start with values a correct answer tells apart: the count must be overwritten with 0,
    // the byte must stay 0x5A.
    uint8_t byte = 0x5A;
    ULONG read = 99;
    EXPECT_HR_EQ(stream->Read(&byte, 1, &read), S_OK);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(byte, 0x5A);
}

TEST_P(StreamContract, ReadsBackWhatWasWrittenAfterASeek) {
    ComPtr<IStream> stream = Make();
    ASSERT_TRUE(stream);
    const std::vector<uint8_t> bytes = Pattern(300000);
    // Pieces of uneven sizes, as a driver writes them.
    for (size_t done = 0, piece = 1; done < bytes.size(); done += piece, piece = piece * 3 + 1) {
        // Pieces run 1, 4, 13, 40 and so on. Eleven of them make 132854 bytes, and the twelfth,
        // 265720, is cut to the 167146 still missing. The first piece is a single byte, so the two
        // bytes the lying rule reads arrive in separate writes.
        const size_t count = std::min(piece, bytes.size() - done);
        ULONG written = 0;
        ASSERT_HR_EQ(stream->Write(bytes.data() + done, static_cast<ULONG>(count), &written), S_OK);
        ASSERT_EQ(written, count);
    }
    EXPECT_EQ(StreamPosition(stream.get()), bytes.size());
    ASSERT_HR_EQ(SeekTo(stream.get(), 0), S_OK);
    EXPECT_BYTES_EQ(Read(stream.get(), static_cast<ULONG>(bytes.size())), bytes);
}

TEST_P(StreamContract, ReadAtTheEndIsShortButSucceeds) {
    const std::vector<uint8_t> bytes = Pattern(10);
    ComPtr<IStream> stream = MakeWith(bytes);
    ASSERT_TRUE(stream);
    ASSERT_HR_EQ(SeekTo(stream.get(), 6), S_OK);
    // Four bytes are left from position 6, so a request for 100 returns 4 with S_OK.
    EXPECT_BYTES_EQ(Read(stream.get(), 100), std::vector<uint8_t>(bytes.begin() + 6, bytes.end()));
    EXPECT_EQ(StreamPosition(stream.get()), 10u);
    EXPECT_TRUE(Read(stream.get(), 5).empty());
}

TEST_P(StreamContract, WriteOverwritesInPlaceWithoutGrowing) {
    std::vector<uint8_t> bytes = Pattern(64);
    ComPtr<IStream> stream = MakeWith(bytes);
    ASSERT_TRUE(stream);
    // MakeWith left the position at 64; without this seek the patch would be appended and the size
    // would become 68.
    ASSERT_HR_EQ(SeekTo(stream.get(), 14), S_OK);
    const std::vector<uint8_t> patch = {1, 2, 3, 4};
    Write(stream.get(), patch);
    std::copy(patch.begin(), patch.end(), bytes.begin() + 14);
    EXPECT_EQ(StreamSize(stream.get()), 64u);
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), bytes);
}

// `move` is signed and relative to `origin`; `expected` is the resulting position counted from the
// start of the stream.
struct SeekCase {
    DWORD origin;
    LONGLONG move;
    ULONG64 expected;
};

TEST_P(StreamContract, SeeksFromEachOrigin) {
    // 100 bytes, position 40 before each seek.
    const SeekCase cases[] = {
        {STREAM_SEEK_SET, 0, 0},   {STREAM_SEEK_SET, 14, 14},  {STREAM_SEEK_SET, 100, 100},
        {STREAM_SEEK_CUR, 0, 40},  {STREAM_SEEK_CUR, 5, 45},   {STREAM_SEEK_CUR, -40, 0},
        {STREAM_SEEK_END, 0, 100}, {STREAM_SEEK_END, -10, 90}, {STREAM_SEEK_END, -100, 0},
    };
    ComPtr<IStream> stream = MakeWith(Pattern(100));
    ASSERT_TRUE(stream);
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "origin " << c.origin << " move " << c.move);
        // Each case moves the position, so it is put back to 40 for the STREAM_SEEK_CUR rows: 40 +
        // 5 = 45, 40 - 40 = 0.
        ASSERT_HR_EQ(SeekTo(stream.get(), 40), S_OK);
        // No row expects 12345, so a Seek that does not fill in the position is noticed.
        ULARGE_INTEGER position = Size(12345);
        ASSERT_HR_EQ(stream->Seek(Offset(c.move), c.origin, &position), S_OK);
        EXPECT_EQ(position.QuadPart, c.expected);
        EXPECT_EQ(StreamPosition(stream.get()), c.expected);
    }
}

TEST_P(StreamContract, StatAndSeekFromEndCountBytesWrittenNotCapacity) {
    // One byte is less than the lying rule needs for its header; the others lie just beside 4096,
    // just above 65536 and far beyond both, where a capacity rounded to blocks would differ from
    // the count.
    for (size_t count : {size_t{1}, size_t{4095}, size_t{4097}, size_t{65537}, size_t{1000001}}) {
        SCOPED_TRACE(count);
        ComPtr<IStream> stream = MakeWith(Pattern(count));
        ASSERT_TRUE(stream);
        EXPECT_EQ(StreamSize(stream.get()), count);
        ULARGE_INTEGER end = Size(0);
        ASSERT_HR_EQ(stream->Seek(Offset(0), STREAM_SEEK_END, &end), S_OK);
        EXPECT_EQ(end.QuadPart, count);
    }
}

TEST_P(StreamContract, SetSizeGrowsAndShrinksKeepingTheContentAndPosition) {
    const std::vector<uint8_t> bytes = Pattern(1000);
    ComPtr<IStream> stream = MakeWith(bytes);
    ASSERT_TRUE(stream);
    ASSERT_HR_EQ(SeekTo(stream.get(), 300), S_OK);

    ASSERT_HR_EQ(stream->SetSize(Size(5000)), S_OK);
    EXPECT_EQ(StreamSize(stream.get()), 5000u);
    EXPECT_EQ(StreamPosition(stream.get()), 300u);
    std::vector<uint8_t> content = StreamBytes(stream.get());
    ASSERT_EQ(content.size(), 5000u);
    // Only the first 1000 bytes are compared; what the 4000 added ones hold is not part of the
    // contract checked here. Likewise the position is not checked after the shrink, when 300 lies
    // beyond the end.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), content.begin()));

    ASSERT_HR_EQ(stream->SetSize(Size(10)), S_OK);
    EXPECT_EQ(StreamSize(stream.get()), 10u);
    EXPECT_BYTES_EQ(StreamBytes(stream.get()),
                    std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10));
}

TEST_P(StreamContract, CloneSharesTheMemoryWithItsOwnPosition) {
    const std::vector<uint8_t> bytes = Pattern(100);
    ComPtr<IStream> original = MakeWith(bytes);
    ASSERT_TRUE(original);
    ASSERT_HR_EQ(SeekTo(original.get(), 20), S_OK);

    ComPtr<IStream> clone;
    ASSERT_HR_EQ(original->Clone(clone.put()), S_OK);
    ASSERT_TRUE(clone);
    // A clone starts at the position the original has at that moment, not at 0.
    EXPECT_EQ(StreamPosition(clone.get()), 20u);

    // Own positions: reading through the clone leaves the original where it was.
    EXPECT_BYTES_EQ(Read(clone.get(), 4),
                    std::vector<uint8_t>(bytes.begin() + 20, bytes.begin() + 24));
    EXPECT_EQ(StreamPosition(original.get()), 20u);

    // Shared memory: what one writes the other sees, growth included.
    const std::vector<uint8_t> tail = {9, 8, 7};
    // The read left the clone at 24, so it must go to the end for the tail to append. The null
    // pointer says that the new position is not wanted.
    ASSERT_HR_EQ(clone->Seek(Offset(0), STREAM_SEEK_END, nullptr), S_OK);
    Write(clone.get(), tail);
    EXPECT_EQ(StreamSize(original.get()), 103u);
    std::vector<uint8_t> expected = bytes;
    expected.reserve(bytes.size() + tail.size());  // else GCC 12 warns of a copy out of bounds
    expected.insert(expected.end(), tail.begin(), tail.end());

    EXPECT_BYTES_EQ(StreamBytes(original.get()), expected);

    // The memory outlives the original while a clone holds it.
    original.reset();
    EXPECT_BYTES_EQ(StreamBytes(clone.get()), expected);
}

TEST_P(StreamContract, CopyToCopiesFromThePositionAndAdvancesIt) {
    const std::vector<uint8_t> bytes = Pattern(200000);
    ComPtr<IStream> source = MakeWith(bytes);
    ComPtr<IStream> target = Make();
    ASSERT_TRUE(source && target);
    ASSERT_HR_EQ(SeekTo(source.get(), 10), S_OK);

    ULARGE_INTEGER read = Size(0), written = Size(0);
    // Copies bytes 10 to 150009. Both streams advance, so the target's position is then 150000.
    ASSERT_HR_EQ(source->CopyTo(target.get(), Size(150000), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 150000u);
    EXPECT_EQ(written.QuadPart, 150000u);
    EXPECT_EQ(StreamPosition(source.get()), 150010u);
    EXPECT_BYTES_EQ(StreamBytes(target.get()),
                    std::vector<uint8_t>(bytes.begin() + 10, bytes.begin() + 150010));

    // Asking for more than is left copies what is left.
    ASSERT_HR_EQ(source->CopyTo(target.get(), Size(1000000), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 200000u - 150010u);
    EXPECT_EQ(written.QuadPart, 200000u - 150010u);
    // The second copy lands behind the first, 150000 + 49990 bytes in all, which also requires
    // that StreamBytes above left the target's position where it was.
    EXPECT_BYTES_EQ(StreamBytes(target.get()),
                    std::vector<uint8_t>(bytes.begin() + 10, bytes.end()));
}

TEST_P(StreamContract, CommitAndRevertChangeNothing) {
    const std::vector<uint8_t> bytes = Pattern(50);
    ComPtr<IStream> stream = MakeWith(bytes);
    ASSERT_TRUE(stream);
    // These streams are not transacted: a write takes effect at once, so Commit has nothing to do
    // and Revert must not undo the 50 bytes.
    EXPECT_HR_EQ(stream->Commit(STGC_DEFAULT), S_OK);
    EXPECT_HR_EQ(stream->Revert(), S_OK);
    EXPECT_EQ(StreamPosition(stream.get()), 50u);
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), bytes);
}

TEST_P(StreamContract, AnswersItsInterfacesAndCountsReferences) {
    ComPtr<IStream> stream = Make();
    ASSERT_TRUE(stream);
    // The holder inside the loop releases each answer at the end of its round, which brings the
    // count back to 1 for the exact counts checked below.
    for (const IID* iid : {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream}) {
        ComPtr<IUnknown> answer;
        EXPECT_HR_EQ(stream->QueryInterface(*iid, answer.put_void()), S_OK);
        EXPECT_TRUE(answer);
    }
    // Starts as its own address, so it is not null and the test can see that a refused query
    // clears it.
    void* answer = &answer;
    EXPECT_HR_EQ(stream->QueryInterface(IID_IClassFactory, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);

    // Exact counts hold only while `stream` is the sole owner. The two AddRefs are matched by two
    // Releases, leaving the last reference to the holder.
    EXPECT_EQ(stream->AddRef(), 2u);
    EXPECT_EQ(stream->AddRef(), 3u);
    EXPECT_EQ(stream->Release(), 2u);
    EXPECT_EQ(stream->Release(), 1u);
}

// A further source needs only a Factory here to go through the whole contract; its name becomes
// part of the test names.
INSTANTIATE_TEST_SUITE_P(EverySource, StreamContract,
                         ::testing::Values(Factory{"CreateMemoryStream", CreateMemoryStream},
                                           Factory{"CreateFileBufferStream", CreateFileBuffer},
                                           Factory{"CreateStreamOnHGlobal", CreateOnHGlobal}),
                         test_printers::CaseName());

}  // namespace
