// FaultyStream: an IStream that forwards every call to an inner stream and fails the k-th call
// of a chosen operation (or of any operation) with a chosen HRESULT. It counts the calls of
// each operation and its own references, so that a test can drive "a failing seek, read or
// write at each position" and then assert that the code under test released what it took.
//
//     ComPtr<FaultyStream> faulty = FaultyStream::Create(StreamWithBytes(file).get());
//     faulty->FailNth(StreamOp::Read, 2, E_FAIL);
//     EXPECT_HR_EQ(CodeUnderTest(faulty.get()), E_FAIL);
//     EXPECT_EQ(faulty->References(), 1u);   // only the test's own
//
// A failed call does not reach the inner stream; its out-counts are set to 0 and its
// out-pointers to null. Clone forwards to the inner stream and hands out the inner clone
// (unwrapped). QueryInterface answers IUnknown, ISequentialStream and IStream itself
// (ForwardingStream). Not thread-safe beyond its reference count.
#pragma once

#include <array>
#include <ostream>

#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/forwarding_stream.h"

// The failure the tests arm for a write: STG_E_WRITEFAULT.
inline const HRESULT kWriteFault = static_cast<HRESULT>(0x8003001DL);

// The IStream calls (ForwardingStream's StreamMethod), and Any: every one of them.
using StreamOp = StreamMethod;

// "Read", "SetSize", ...: for test names and failure messages.
const char* StreamOpName(StreamOp op);
void PrintTo(StreamOp op, std::ostream* out);

class FaultyStream final : public ForwardingStream {
  public:
    // A new wrapper holding its own reference on `inner` (null gives an empty holder).
    // The returned holder owns the wrapper's only reference. Empty if memory runs out.
    static ComPtr<FaultyStream> Create(IStream* inner);

    // The k-th call (1-based, counted from now) of `op` fails with `hr`; with `sticky` every
    // call from the k-th on fails. k = 0 disarms. One arming at a time: a new one replaces it.
    void FailNth(StreamOp op, int k, HRESULT hr, bool sticky = false);
    void Disarm() { FailNth(StreamOp::Any, 0, S_OK); }

    // The k-th Write (1-based, counted from now) stores only its first `keep` bytes and still
    // answers S_OK, with that count as written: a medium that filled up. k = 0 disarms.
    // Independent of FailNth (a Write that the arming fails stores nothing).
    void ShortWriteNth(int k, ULONG keep) {
        shortAt_ = k;
        shortKeep_ = keep;
        shortWrites_ = 0;
    }

    // Calls of `op` since creation or ResetCounts (failed ones included).
    int Calls(StreamOp op) const { return calls_[static_cast<size_t>(op)]; }
    // Calls that the arming made fail so far.
    int Failures() const { return failures_; }
    void ResetCounts() { calls_.fill(0); }

    // References(): the current reference count (the test's own included); inner(): the
    // stream behind.

    // Write keeps the short write; every other call is ForwardingStream's, through Admit.
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;

  private:
    explicit FaultyStream(IStream* inner);
    ~FaultyStream() override = default;

    // Counts a call of `op`; true (with *hr set) when the arming makes it fail.
    bool Fails(StreamOp op, HRESULT* hr);
    HRESULT Admit(StreamMethod call) override;

    std::array<int, static_cast<size_t>(StreamOp::Count)> calls_{};
    StreamOp armedOp_ = StreamOp::Any;
    int armedAt_ = 0;
    int armedCalls_ = 0;
    HRESULT armedCode_ = S_OK;
    bool sticky_ = false;
    int failures_ = 0;
    int shortAt_ = 0;
    ULONG shortKeep_ = 0;
    int shortWrites_ = 0;
};
