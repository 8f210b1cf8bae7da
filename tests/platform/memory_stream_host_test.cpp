// Host only: the memory stream under the fault seam and the live-memory accounting.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/host/fault_injection.h"
#include "platform/memory_stream.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

using host_faults::Kind;

// Arms one call of a chosen Kind to fail, drives a stream into it, then checks the code returned
// and that content and position are as before. Faults are armed after the stream under test
// exists, because creation allocates too, except where creation is itself the subject. The last
// two tests arm nothing: they compare LiveBytes with liveAtStart_, and the growth test also counts
// allocations.
constexpr ULONG kStreamChunk = 64 * 1024;

// Chunk n starts at n * 31 modulo 256 and counts up from there: Chunk(1) begins 31, 32 and
// Chunk(9) begins 23, as 279 wraps. Neighbouring chunks therefore differ, and a lost or repeated
// one shows in the comparison.
std::vector<uint8_t> Chunk(size_t index) {
    std::vector<uint8_t> bytes(kStreamChunk);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(index * 31 + i);
    return bytes;
}

class MemoryStreamSeam : public FaultSeamFixture<> {};

// Writes 64 KiB chunks until the k-th allocation is refused, keeping in expected only what was
// accepted. The refused write must leave size, position and bytes equal to that record.
TEST_F(MemoryStreamSeam, TheKthGrowthFailsAndNothingIsHalfWritten) {
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(::testing::Message() << "growth " << k);
        ComPtr<IStream> stream;
        ASSERT_HR_EQ(CreateMemoryStream(stream.put()), S_OK);
        // The count starts here, after creation's own allocation, so k numbers growths alone.
        host_faults::FailNth(Kind::MemoryAlloc, k);

        std::vector<uint8_t> expected;
        bool failed = false;
        for (size_t index = 0; index < 64 && !failed; ++index) {
            const std::vector<uint8_t> chunk = Chunk(index);
            ULONG written = 99;
            const HRESULT hr = stream->Write(chunk.data(), kStreamChunk, &written);
            if (FAILED(hr)) {
                failed = true;
                EXPECT_HR_EQ(hr, STG_E_MEDIUMFULL);
                EXPECT_EQ(written, 0u);
                EXPECT_EQ(StreamPosition(stream.get()), expected.size());
                // The loop ends here, since its condition tests failed; the refused chunk is never
                // added to expected.
                continue;
            }
            ASSERT_EQ(written, kStreamChunk);
            expected.insert(expected.end(), chunk.begin(), chunk.end());
        }
        // Fails if 64 writes, 4 MiB in all, never needed a k-th allocation, which would leave the
        // refusal untested.
        ASSERT_TRUE(failed) << "no growth was refused";
        EXPECT_EQ(host_faults::CallCount(Kind::MemoryAlloc), k);
        EXPECT_EQ(StreamSize(stream.get()), expected.size());
        EXPECT_BYTES_EQ(StreamBytes(stream.get()), expected);

        // Only the k-th growth was refused: the same write now goes through.
        ASSERT_HR_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, nullptr), S_OK);
        const std::vector<uint8_t> retry = Chunk(99);
        EXPECT_HR_EQ(stream->Write(retry.data(), kStreamChunk, nullptr), S_OK);
        EXPECT_EQ(StreamSize(stream.get()), expected.size() + kStreamChunk);
    }
}

// The three bytes are stored before the fault is armed, so the refused allocation is the one for 1
// MiB. SetSize answers E_OUTOFMEMORY here, where a refused growth in Write gives STG_E_MEDIUMFULL.
TEST_F(MemoryStreamSeam, RefusedSetSizeGrowthChangesNothing) {
    ComPtr<IStream> stream = StreamWithBytes({1, 2, 3});
    ASSERT_TRUE(stream);
    host_faults::FailNth(Kind::MemoryAlloc, 1);
    ULARGE_INTEGER size;
    size.QuadPart = 1 << 20;
    EXPECT_HR_EQ(stream->SetSize(size), E_OUTOFMEMORY);
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(MemoryStreamSeam, RefusedCreationGivesOutOfMemoryAndNoStream) {
    // The unary plus turns each lambda into a plain function pointer; without it the two have
    // different types and the braced list does not compile.
    for (auto create : {+[](IStream** s) { return CreateMemoryStream(s); },
                        +[](IStream** s) { return CreateStreamOnHGlobal(nullptr, TRUE, s); }}) {
        // Armed again on each pass, as one arming refuses one allocation.
        host_faults::FailNth(Kind::MemoryAlloc, 1);
        IStream* stream = reinterpret_cast<IStream*>(&stream);
        EXPECT_HR_EQ(create(&stream), E_OUTOFMEMORY);
        EXPECT_EQ(stream, nullptr);
    }
}

// One stream operation and the Kind that makes it fail. The call checks its own outputs and
// returns the operation's HRESULT for the shared loop to compare.
struct OperationSeam {
    const char* name;
    Kind kind;
    std::function<HRESULT(IStream*)> call;
};

// Runs each operation twice on a fresh stream, once per armed code. The arguments are chosen so
// that an operation that went through would show.
TEST_F(MemoryStreamSeam, EachOperationFailsWithTheArmedCodeAndChangesNothing) {
    const std::vector<OperationSeam> seams = {
        {"Read", Kind::StreamRead,
         [](IStream* s) {
             uint8_t bytes[4];
             ULONG read = 99;
             const HRESULT hr = s->Read(bytes, 4, &read);
             EXPECT_EQ(read, 0u);
             return hr;
         }},
        {"Write", Kind::StreamWrite,
         [](IStream* s) {
             // No 9 occurs in the stream's bytes, so a write that slipped through would change the
             // content.
             const uint8_t bytes[4] = {9, 9, 9, 9};
             ULONG written = 99;
             const HRESULT hr = s->Write(bytes, 4, &written);
             EXPECT_EQ(written, 0u);
             return hr;
         }},
        {"Seek", Kind::StreamSeek,
         [](IStream* s) {
             LARGE_INTEGER move;
             // Differs from the position 2 set by the loop, so a seek that took effect is noticed.
             move.QuadPart = 1;
             return s->Seek(move, STREAM_SEEK_SET, nullptr);
         }},
        {"SetSize", Kind::StreamOther,
         [](IStream* s) {
             ULARGE_INTEGER size;
             size.QuadPart = 1;
             return s->SetSize(size);
         }},
        {"Stat", Kind::StreamOther,
         [](IStream* s) {
             STATSTG stat;
             return s->Stat(&stat, STATFLAG_NONAME);
         }},
        {"Clone", Kind::StreamOther,
         [](IStream* s) {
             IStream* clone = reinterpret_cast<IStream*>(&clone);
             const HRESULT hr = s->Clone(&clone);
             EXPECT_EQ(clone, nullptr);
             return hr;
         }},
        {"CopyTo", Kind::StreamOther,
         [](IStream* s) {
             ComPtr<IStream> target = EmptyStream();
             ULARGE_INTEGER count, read, written;
             // More than the six bytes left after position 2, so a copy that ran would fill the
             // target.
             count.QuadPart = 100;
             const HRESULT hr = s->CopyTo(target.get(), count, &read, &written);
             EXPECT_EQ(read.QuadPart, 0u);
             EXPECT_EQ(StreamSize(target.get()), 0u);
             return hr;
         }},
    };
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const OperationSeam& seam : seams) {
        // An armed code of 0 stands for no particular error, and the operation then answers
        // E_FAIL.
        for (int32_t armed : {static_cast<int32_t>(STG_E_MEDIUMFULL), 0}) {
            SCOPED_TRACE(::testing::Message()
                         << seam.name << " armed " << test_printers::HResultText(armed));
            ComPtr<IStream> stream = StreamWithBytes(bytes);
            ASSERT_TRUE(stream);
            ASSERT_HR_EQ(SeekTo(stream.get(), 2), S_OK);
            host_faults::FailNth(seam.kind, 1, armed);
            EXPECT_HR_EQ(seam.call(stream.get()), armed != 0 ? armed : E_FAIL);
            // Disarms first, because the checks below call the stream themselves.
            host_faults::Reset();
            EXPECT_EQ(StreamPosition(stream.get()), 2u);
            EXPECT_BYTES_EQ(StreamBytes(stream.get()), bytes);
        }
    }
}

// Stream and clone share one block of at least 20 * 64 KiB = 1,310,720 bytes. Dropping the
// original must not free it, and dropping the clone must return the count exactly to its start.
TEST_F(MemoryStreamSeam, LiveBytesReturnToTheStartWhenTheLastCloneGoes) {
    ComPtr<IStream> stream, clone;
    ASSERT_HR_EQ(CreateMemoryStream(stream.put()), S_OK);
    for (size_t i = 0; i < 20; ++i) {
        ASSERT_HR_EQ(stream->Write(Chunk(i).data(), kStreamChunk, nullptr), S_OK);
    }
    ASSERT_HR_EQ(stream->Clone(clone.put()), S_OK);
    const size_t liveWithBoth = host_faults::LiveBytes();
    EXPECT_GE(liveWithBoth - liveAtStart_, 20u * kStreamChunk);
    stream.reset();
    EXPECT_GE(host_faults::LiveBytes() - liveAtStart_, 20u * kStreamChunk);  // the clone keeps it
    clone.reset();
    EXPECT_EQ(host_faults::LiveBytes(), liveAtStart_);
}

// 100 MiB arrives in 1,600 writes. The spare capacity must stay below the content's own size, and
// at most 20 allocations may happen; doubling from 64 KiB, for instance, would reach 128 MiB with
// 12.
TEST_F(MemoryStreamSeam, HundredMegabytesInSmallPiecesGrowGeometrically) {
    constexpr size_t kTotal = 100u * 1024 * 1024;
    const std::vector<uint8_t> chunk = Chunk(7);
    ComPtr<IStream> stream;
    ASSERT_HR_EQ(CreateMemoryStream(stream.put()), S_OK);
    // Clears the count, so that creation's allocation is not taken for a growth.
    host_faults::Reset();
    for (size_t done = 0; done < kTotal; done += kStreamChunk) {
        ASSERT_HR_EQ(stream->Write(chunk.data(), kStreamChunk, nullptr), S_OK);
    }
    EXPECT_EQ(StreamSize(stream.get()), kTotal);
    const size_t capacity = host_faults::LiveBytes() - liveAtStart_;
    EXPECT_GE(capacity, kTotal);
    EXPECT_LT(capacity, 2 * kTotal);
    // Few growths, each copying at most what is there: linear, not quadratic, in the size.
    EXPECT_LE(host_faults::CallCount(Kind::MemoryAlloc), 20);
}

}  // namespace
