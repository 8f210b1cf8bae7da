// The FaultyStream test double: forwarding, failing the k-th call, counting.
#include <gtest/gtest.h>

#include <vector>

#include "platform/com_api.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

// The values all differ, so a byte lost, repeated or read from the wrong place shows up in a
// comparison.
const std::vector<uint8_t> kBytes = {10, 20, 30, 40, 50};

// Reads and writes go through the wrapper, and the result is checked on the inner stream: 5 bytes
// and 2 appended give 7. StreamSize asks the inner stream directly, so it does not disturb the
// wrapper's counts.
TEST(FaultyStream, ForwardsEveryCallWhenDisarmed) {
    ComPtr<IStream> inner = StreamWithBytes(kBytes);
    ComPtr<FaultyStream> faulty = FaultyStream::Create(inner.get());
    ASSERT_TRUE(faulty);
    EXPECT_BYTES_EQ(StreamBytes(faulty.get()), kBytes);
    const uint8_t more[2] = {60, 70};
    ASSERT_HR_EQ(faulty->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, nullptr), S_OK);
    ASSERT_HR_EQ(faulty->Write(more, 2, nullptr), S_OK);
    EXPECT_EQ(StreamSize(inner.get()), 7u);
    EXPECT_EQ(faulty->Calls(StreamOp::Write), 1);
    EXPECT_GE(faulty->Calls(StreamOp::Seek), 2);
    EXPECT_EQ(faulty->Calls(StreamOp::Stat), 1);
    // The total equals these four operations together, so no call was counted twice or under
    // another operation.
    EXPECT_EQ(faulty->Calls(StreamOp::Any),
              faulty->Calls(StreamOp::Write) + faulty->Calls(StreamOp::Seek) +
                  faulty->Calls(StreamOp::Stat) + faulty->Calls(StreamOp::Read));
    EXPECT_EQ(faulty->Failures(), 0);
}

// Traced for k = 2: the first read takes 10, the second fails, the third and fourth take 20 and
// 30. The fourth call also shows that, without sticky, reads succeed again after the failure, even
// for k = 3.
TEST(FaultyStream, FailsExactlyTheKthCallOfTheArmedOperation) {
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // The temporary inner stream is released at the end of this statement, so from here on
        // only the wrapper's own reference keeps it alive.
        ComPtr<FaultyStream> faulty = FaultyStream::Create(StreamWithBytes(kBytes).get());
        ASSERT_TRUE(faulty);
        faulty->FailNth(StreamOp::Read, k, E_ABORT);
        for (int call = 1; call <= 4; ++call) {
            uint8_t byte = 0;
            // 99 is a marker, so a count of 0 after the failed call must have been written by the
            // wrapper.
            ULONG read = 99;
            const HRESULT hr = faulty->Read(&byte, 1, &read);
            if (call == k) {
                EXPECT_HR_EQ(hr, E_ABORT);
                EXPECT_EQ(read, 0u);
            } else {
                EXPECT_HR_EQ(hr, S_OK);
                EXPECT_EQ(read, 1u);
            }
        }
        // The failed call never reached the inner stream: three bytes were consumed.
        EXPECT_EQ(StreamPosition(faulty->inner()), 3u);
        EXPECT_EQ(faulty->Failures(), 1);
    }
}

TEST(FaultyStream, AnyCountsAcrossOperationsAndStickyKeepsFailing) {
    ComPtr<FaultyStream> faulty = FaultyStream::Create(StreamWithBytes(kBytes).get());
    ASSERT_TRUE(faulty);
    // The seek is call 1 and passes. The write is call 2 and fails, and sticky makes SetSize,
    // Commit and Clone fail too, which gives the 4 failures counted below.
    faulty->FailNth(StreamOp::Any, 2, STG_E_MEDIUMFULL, /*sticky=*/true);
    EXPECT_HR_EQ(SeekTo(faulty.get(), 1), S_OK);
    EXPECT_HR_EQ(faulty->Write(kBytes.data(), 1, nullptr), STG_E_MEDIUMFULL);
    // Had this SetSize to 0 reached the inner stream, it would have emptied it; the size of 5
    // checked below shows that it did not.
    EXPECT_HR_EQ(faulty->SetSize(ULARGE_INTEGER{}), STG_E_MEDIUMFULL);
    EXPECT_HR_EQ(faulty->Commit(0), STG_E_MEDIUMFULL);
    // A non-null start value, so that the check for null proves the failed Clone cleared it.
    IStream* clone = reinterpret_cast<IStream*>(&clone);
    EXPECT_HR_EQ(faulty->Clone(&clone), STG_E_MEDIUMFULL);
    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(faulty->Failures(), 4);
    EXPECT_EQ(StreamSize(faulty->inner()), 5u);

    faulty->Disarm();
    EXPECT_HR_EQ(faulty->Commit(0), S_OK);
}

TEST(FaultyStream, CountsItsOwnReferencesAndHoldsOneOnTheInner) {
    ComPtr<IStream> inner = EmptyStream();
    ASSERT_TRUE(inner);
    ComPtr<FaultyStream> faulty = FaultyStream::Create(inner.get());
    ASSERT_TRUE(faulty);
    EXPECT_EQ(faulty->References(), 1u);
    {
        ComPtr<IStream> asStream;
        ASSERT_HR_EQ(faulty->QueryInterface(IID_IStream, asStream.put_void()), S_OK);
        // The same object must come back, not a second wrapper, or calls through it would miss the
        // armed fault and the counts.
        EXPECT_EQ(asStream.get(), static_cast<IStream*>(faulty.get()));
        EXPECT_EQ(faulty->References(), 2u);
    }
    EXPECT_EQ(faulty->References(), 1u);

    // The wrapper's reference on the inner stream goes with the wrapper.
    inner->AddRef();
    // Release returns the references that remain, so AddRef followed by Release reads the count
    // without changing it. The same pair after the reset must read exactly one less.
    const ULONG withWrapper = inner->Release();
    faulty.reset();
    inner->AddRef();
    EXPECT_EQ(inner->Release(), withWrapper - 1);
}

// The other tests rest on this: if their inner stream could not be made, ASSERT_TRUE(faulty) stops
// them before any call.
TEST(FaultyStream, NullInnerGivesNoWrapper) {
    EXPECT_FALSE(FaultyStream::Create(nullptr));
}

}  // namespace
