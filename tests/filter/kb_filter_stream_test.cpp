// The filter stream on its own: its two modes, the stream calls it forwards, and what it
// answers without a stream to forward to.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "filter/kb_filter_stream.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/test_printers.h"

namespace {

using test_bitmaps::GreyBitmap;

// Holds the filter stream's creator reference.
ComPtr<KBFilterStream> NewFilterStream() {
    return KBFilterStream::Create();
}

// The largest pixel is 20 * 8 + 7 * 4 = 188, so the cast to a byte never wraps. Nine pixels at 8
// bits do not fill a 4-byte multiple, so each row is padded to 12 bytes and padding takes part in
// every comparison.
std::vector<uint8_t> SmallGrey() {
    return GreyBitmap(9, 5, [](LONG x, LONG y) { return static_cast<uint8_t>(20 * x + 7 * y); });
}

// The count in written is dropped, so a short write that still returned success would pass here.
// Tests that care compare the stream's size or bytes afterwards.
HRESULT WriteAll(IStream* stream, const std::vector<uint8_t>& bytes) {
    ULONG written = 0;
    return stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
}

class FilterStreamTest : public ModuleCountTest {};

}  // namespace

TEST_F(FilterStreamTest, ModeFollowsTheSettings) {
    // One non-zero setting of either sign is enough to adjust. The last case has -1 and 1, which
    // add up to zero, so a mode decided from the sum of the settings would fail it.
    struct Case {
        LONG brightness;
        LONG contrast;
        bool adjusting;
    } cases[] = {{0, 0, false}, {100, 0, true}, {0, -300, true}, {-1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.brightness << ", " << c.contrast);
        // Each case gets a new destination and a new filter stream, so the size checked below
        // starts from zero and owes nothing to the case before.
        ComPtr<IStream> destination = EmptyStream();
        ComPtr<KBFilterStream> stream = NewFilterStream();
        ASSERT_HR_EQ(stream->AttachDestination(c.brightness, c.contrast, destination.get()), S_OK);
        EXPECT_EQ(stream->Buffers(), c.adjusting);
        const std::vector<uint8_t> file = SmallGrey();
        ASSERT_HR_EQ(WriteAll(stream.get(), file), S_OK);
        // Pass-through writes reach the destination at once; adjusting ones are buffered.
        EXPECT_EQ(StreamSize(destination.get()), c.adjusting ? 0u : file.size());
    }
}

TEST_F(FilterStreamTest, PassThroughApplyTouchesNothing) {
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ComPtr<KBFilterStream> stream = NewFilterStream();
    ASSERT_HR_EQ(stream->AttachDestination(0, 0, destination.get()), S_OK);
    // Clearing the counts after the attach leaves out any calls the attach itself made; the zero
    // below is then about ApplyAdjustments, CopyBufferedImage and DeliveredSize alone.
    destination->ResetCounts();
    EXPECT_HR_EQ(stream->ApplyAdjustments().code, S_OK);
    EXPECT_HR_EQ(stream->CopyBufferedImage(), S_OK);
    EXPECT_EQ(stream->DeliveredSize(), 0u);
    EXPECT_EQ(destination->Calls(StreamOp::Any), 0);
    // One reference is the test's own and the other is held by the filter stream, which gives it
    // up when it is destroyed.
    EXPECT_EQ(destination->References(), 2u);
    stream.reset();
    EXPECT_EQ(destination->References(), 1u);
}

TEST_F(FilterStreamTest, AdjustingWritesTheEnginesFileAndItsSize) {
    const std::vector<uint8_t> file = SmallGrey();
    ULONG64 expectedSize = 0;
    // The expected bytes come from the engine run directly with the same 200 and 100 as the attach
    // below. The test therefore checks that the stream hands the page over faithfully, not that
    // the pixel arithmetic is right; change both pairs of settings together.
    const std::vector<uint8_t> expected = EngineResult(file, 200, 100, &expectedSize);
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ComPtr<KBFilterStream> stream = NewFilterStream();
    ASSERT_HR_EQ(stream->AttachDestination(200, 100, destination.get()), S_OK);
    // The driver may write in pieces and seek back, as into any stream.
    ASSERT_HR_EQ(WriteAll(stream.get(), std::vector<uint8_t>(file.begin(), file.begin() + 30)),
                 S_OK);
    // The split at byte 30 falls inside the info header, which runs from byte 14 to byte 54, so
    // neither write carries a whole header and the buffer has to join them.
    ASSERT_HR_EQ(WriteAll(stream.get(), std::vector<uint8_t>(file.begin() + 30, file.end())), S_OK);
    EXPECT_EQ(StreamSize(stream.get()), file.size());
    EXPECT_HR_EQ(stream->ApplyAdjustments().code, S_OK);
    // Reads the stream inside the wrapper, where the adjusted file must have ended up.
    EXPECT_BYTES_EQ(StreamBytes(destination->inner()), expected);
    // The delivered size has to agree both with the size the engine reported and with the number
    // of bytes it produced.
    EXPECT_EQ(stream->DeliveredSize(), expectedSize);
    EXPECT_EQ(stream->DeliveredSize(), expected.size());
    EXPECT_HR_EQ(stream->ReleaseStreams(), S_OK);
    EXPECT_EQ(destination->References(), 1u);
}

TEST_F(FilterStreamTest, CopyBufferedImageHandsOnTheDriversBytes) {
    const std::vector<uint8_t> file = SmallGrey();
    ComPtr<IStream> destination = EmptyStream();
    ComPtr<KBFilterStream> stream = NewFilterStream();
    // Brightness 50 selects the buffering mode. With both settings at zero CopyBufferedImage would
    // have nothing to copy and the write would already be in the destination.
    ASSERT_HR_EQ(stream->AttachDestination(50, 0, destination.get()), S_OK);
    ASSERT_HR_EQ(WriteAll(stream.get(), file), S_OK);
    EXPECT_HR_EQ(stream->CopyBufferedImage(), S_OK);
    EXPECT_BYTES_EQ(StreamBytes(destination.get()), file);
    EXPECT_EQ(stream->DeliveredSize(), file.size());
}

TEST_F(FilterStreamTest, MalformedBufferedFileFailsTheAdjustmentCleanly) {
    const std::vector<uint8_t> good = SmallGrey();
    // The 20-byte case stops 6 bytes into the info header. The short-rows case loses 10 of the 12
    // bytes of the last stored row but keeps its headers intact, so mustFail is false and the
    // engine may accept or refuse it.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool mustFail;
    } cases[] = {
        {"nothing written", {}, true},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 20), true},
        {"pixel rows cut short", std::vector<uint8_t>(good.begin(), good.end() - 10), false},
        {"not a bitmap", std::vector<uint8_t>(200, 0xEE), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
        ComPtr<KBFilterStream> stream = NewFilterStream();
        ASSERT_HR_EQ(stream->AttachDestination(100, 0, destination.get()), S_OK);
        // For the empty case no Write is made at all, so the adjustment meets a buffer that was
        // never written to.
        if (!c.bytes.empty()) {
            ASSERT_HR_EQ(WriteAll(stream.get(), c.bytes), S_OK);
        }
        // Whatever the engine makes of the bytes is the answer; the unreadable ones fail.
        ComPtr<IStream> source = StreamWithBytes(c.bytes);
        ComPtr<IStream> direct = EmptyStream();
        ULONG64 size = 0;
        // The settings must stay the same as in the attach above, or the two results are no longer
        // comparable.
        const HRESULT engine = AdjustBitmapStreamCode(source.get(), direct.get(), {100, 0}, &size);
        const HRESULT applied = stream->ApplyAdjustments().code;
        EXPECT_HR_EQ(applied, engine);
        // Equality alone would also hold if both runs succeeded, so the unreadable inputs are
        // required to fail as well.
        if (c.mustFail) {
            EXPECT_HR_FAILED(applied);
        }
        // A refused adjustment must not leak a reference to the destination: once the filter
        // stream is gone, only the test's own remains.
        stream.reset();
        EXPECT_EQ(destination->References(), 1u);
    }
}

TEST_F(FilterStreamTest, AttachRefusesANullDestination) {
    ComPtr<KBFilterStream> stream = NewFilterStream();
    EXPECT_HR_EQ(stream->AttachDestination(100, 0, nullptr), E_INVALIDARG);
    EXPECT_FALSE(stream->Buffers());  // nothing stored
    // A refused attach leaves the stream in its non-buffering state, where there is nothing to
    // adjust and the answer is success. A write still needs a stream to go to, hence the E_POINTER
    // below.
    EXPECT_HR_EQ(stream->ApplyAdjustments().code, S_OK);
    EXPECT_HR_EQ(WriteAll(stream.get(), {1, 2, 3}), E_POINTER);
}

TEST_F(FilterStreamTest, QueryInterface) {
    ComPtr<KBFilterStream> stream = NewFilterStream();
    struct Case {
        const IID* iid;
        HRESULT expected;
    } cases[] = {{&IID_IUnknown, S_OK},
                 {&IID_IStream, S_OK},
                 {&IID_ISequentialStream, E_NOINTERFACE},
                 {&IID_IWiaTransferCallback, E_NOINTERFACE}};
    for (const Case& c : cases) {
        // A non-null marker, never dereferenced, so that a null afterwards proves the refused
        // query cleared the pointer.
        void* out = reinterpret_cast<void*>(static_cast<uintptr_t>(0x10));
        EXPECT_HR_EQ(stream->QueryInterface(*c.iid, &out), c.expected);
        if (c.expected == S_OK) {
            EXPECT_EQ(out, static_cast<IStream*>(stream.get()));
            // Each successful query adds a reference. Without this release the two successes would
            // leave the final count at 3 instead of 1.
            static_cast<IUnknown*>(out)->Release();
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
    EXPECT_HR_EQ(stream->QueryInterface(IID_IStream, nullptr), E_POINTER);
    EXPECT_EQ(ReferencesOf(stream.get()), 1u);
}

// Every stream call, with harmless arguments.
struct StreamCall {
    const char* name;
    // Takes the plain interface, so the same list can be run against filter streams that are
    // attached, released or never attached.
    std::function<HRESULT(IStream*)> call;
};

// The order matters: EveryCallReachesTheWrappedStream pairs these entries by index with its own
// list of operations. Add, remove or move an entry in both places.
std::vector<StreamCall> EveryStreamCall() {
    return {
        {"Read",
         [](IStream* s) {
             uint8_t b[4];
             ULONG n = 0;
             return s->Read(b, 4, &n);
         }},
        {"Write",
         [](IStream* s) {
             ULONG n = 0;
             return s->Write("abcd", 4, &n);
         }},
        {"Seek",
         [](IStream* s) {
             LARGE_INTEGER zero = {};
             return s->Seek(zero, STREAM_SEEK_SET, nullptr);
         }},
        {"SetSize",
         [](IStream* s) {
             ULARGE_INTEGER size = {};
             size.QuadPart = 8;
             return s->SetSize(size);
         }},
        {"CopyTo",
         [](IStream* s) {
             ComPtr<IStream> target = EmptyStream();
             ULARGE_INTEGER cb = {};
             cb.QuadPart = 4;
             return s->CopyTo(target.get(), cb, nullptr, nullptr);
         }},
        {"Commit", [](IStream* s) { return s->Commit(0); }},
        {"Revert", [](IStream* s) { return s->Revert(); }},
        {"LockRegion",
         [](IStream* s) {
             ULARGE_INTEGER at = {}, cb = {};
             cb.QuadPart = 1;
             return s->LockRegion(at, cb, LOCK_WRITE);
         }},
        {"UnlockRegion",
         [](IStream* s) {
             ULARGE_INTEGER at = {}, cb = {};
             cb.QuadPart = 1;
             return s->UnlockRegion(at, cb, LOCK_WRITE);
         }},
        {"Stat",
         [](IStream* s) {
             STATSTG stat = {};
             // STATFLAG_NONAME asks for no name string, so there is no allocated memory for the
             // caller to free.
             return s->Stat(&stat, STATFLAG_NONAME);
         }},
        {"Clone",
         [](IStream* s) {
             // Starts as null so that a failed Clone leaves nothing to release, while a successful
             // one does not leak.
             IStream* clone = nullptr;
             const HRESULT hr = s->Clone(&clone);
             if (clone)
                 clone->Release();
             return hr;
         }},
    };
}

TEST_F(FilterStreamTest, WithoutAStreamEveryCallIsEPointer) {
    ComPtr<KBFilterStream> neverAttached = NewFilterStream();
    ComPtr<IStream> destination = EmptyStream();
    ComPtr<KBFilterStream> released = NewFilterStream();
    // Contrast 100 puts this stream in adjusting mode before its streams are released, which the
    // two E_UNEXPECTED answers below depend on.
    ASSERT_HR_EQ(released->AttachDestination(0, 100, destination.get()), S_OK);
    ASSERT_HR_EQ(released->ReleaseStreams(), S_OK);
    for (const StreamCall& c : EveryStreamCall()) {
        SCOPED_TRACE(c.name);
        EXPECT_HR_EQ(c.call(neverAttached.get()), E_POINTER);
        EXPECT_HR_EQ(c.call(released.get()), E_POINTER);
    }
    // Adjusting was asked for but the streams are gone, so this is an error, unlike the success a
    // stream without any accepted destination gives.
    EXPECT_HR_EQ(released->ApplyAdjustments().code, E_UNEXPECTED);
    EXPECT_HR_EQ(released->CopyBufferedImage(), E_UNEXPECTED);
    EXPECT_EQ(ReferencesOf(destination.get()), 1u);
}

TEST_F(FilterStreamTest, EveryCallReachesTheWrappedStream) {
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ComPtr<KBFilterStream> stream = NewFilterStream();
    // Zero settings select pass-through, so the calls go to the destination itself, where they can
    // be counted and made to fail.
    ASSERT_HR_EQ(stream->AttachDestination(0, 0, destination.get()), S_OK);
    // Entry i must name the operation that entry i of EveryStreamCall performs, since the loop
    // arms the fault with one and makes the call with the other.
    const StreamOp ops[] = {StreamOp::Read,    StreamOp::Write,      StreamOp::Seek,
                            StreamOp::SetSize, StreamOp::CopyTo,     StreamOp::Commit,
                            StreamOp::Revert,  StreamOp::LockRegion, StreamOp::UnlockRegion,
                            StreamOp::Stat,    StreamOp::Clone};
    const std::vector<StreamCall> calls = EveryStreamCall();
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(calls[i].name);
        // The wrapped stream's own answer comes back unchanged.
        destination->FailNth(ops[i], 1, STG_E_INVALIDFUNCTION);
        EXPECT_HR_EQ(calls[i].call(stream.get()), STG_E_INVALIDFUNCTION);
        // Exactly one call arrives for the one made, so a failure is neither retried nor swallowed
        // on the way.
        EXPECT_EQ(destination->Calls(ops[i]), 1);
    }
    destination->Disarm();
}

TEST_F(FilterStreamTest, CloneWritesLandInTheWrappedStream) {
    ComPtr<IStream> destination = EmptyStream();
    ComPtr<KBFilterStream> stream = NewFilterStream();
    ASSERT_HR_EQ(stream->AttachDestination(0, 0, destination.get()), S_OK);
    ComPtr<IStream> clone;
    ASSERT_HR_EQ(stream->Clone(clone.put()), S_OK);
    ASSERT_HR_EQ(WriteAll(clone.get(), {9, 8, 7}), S_OK);
    // Clones of a COM stream share its bytes but have their own seek position, so what the clone
    // writes is visible through the destination.
    EXPECT_BYTES_EQ(StreamBytes(destination.get()), (std::vector<uint8_t>{9, 8, 7}));
}

TEST_F(FilterStreamTest, LifetimeMovesTheModuleCountOnce) {
    // Later checks are relative to this value, since other live objects may already be counted.
    const LONG before = g_moduleRefCount;
    // Detaching leaves a raw pointer that owns the reference, so the calls below alone decide when
    // the object dies.
    KBFilterStream* stream = KBFilterStream::Create().detach();  // the creator's reference
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(g_moduleRefCount, before + 1);
    EXPECT_EQ(stream->AddRef(), 2u);
    EXPECT_EQ(g_moduleRefCount, before + 1);
    EXPECT_EQ(stream->Release(), 1u);
    // The last release destroys the object, so stream must not be used after it; the module count
    // drops only now, not at the earlier release.
    EXPECT_EQ(stream->Release(), 0u);
    EXPECT_EQ(g_moduleRefCount, before);
}
