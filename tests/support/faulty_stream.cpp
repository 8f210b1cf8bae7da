/*
 * Counts stream calls and makes chosen ones fail before they reach the inner stream. Write and
 * Admit both ask Fails, so one arming and one set of counters cover every operation. Write also
 * handles the short write, which a plain yes-or-no admission cannot express.
 */
#include "tests/support/faulty_stream.h"

#include <new>

const char* StreamOpName(StreamOp op) {
    static const char* const kNames[] = {"Read",         "Write",  "Seek",   "SetSize",
                                         "CopyTo",       "Commit", "Revert", "LockRegion",
                                         "UnlockRegion", "Stat",   "Clone",  "Any"};
    const size_t index = static_cast<size_t>(op);
    return index < sizeof kNames / sizeof kNames[0] ? kNames[index] : "UnknownOperation";
}

void PrintTo(StreamOp op, std::ostream* out) {
    *out << StreamOpName(op);
}

ComPtr<FaultyStream> FaultyStream::Create(IStream* inner) {
    if (!inner)
        return ComPtr<FaultyStream>();
    return ComPtr<FaultyStream>::attach(new (std::nothrow) FaultyStream(inner));
}

FaultyStream::FaultyStream(IStream* inner) : ForwardingStream(inner) {}

void FaultyStream::FailNth(StreamOp op, int k, HRESULT hr, bool sticky) {
    armedOp_ = op;
    armedAt_ = k;
    armedCalls_ = 0;
    armedCode_ = hr;
    sticky_ = sticky;
}

bool FaultyStream::Fails(StreamOp op, HRESULT* hr) {
    ++calls_[static_cast<size_t>(op)];
    ++calls_[static_cast<size_t>(StreamOp::Any)];
    if (armedAt_ == 0 || (armedOp_ != StreamOp::Any && armedOp_ != op))
        return false;
    // Only calls that match the arming advance this count: with k = 2 on Write, reads in between
    // change nothing.
    const int call = ++armedCalls_;
    if (call == armedAt_ || (sticky_ && call > armedAt_)) {
        ++failures_;
        *hr = armedCode_;
        return true;
    }
    return false;
}

HRESULT FaultyStream::Admit(StreamMethod call) {
    HRESULT hr = S_OK;
    return Fails(call, &hr) ? hr : S_OK;
}

HRESULT FaultyStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    HRESULT hr = S_OK;
    if (Fails(StreamOp::Write, &hr)) {
        if (pcbWritten)
            *pcbWritten = 0;
        return hr;
    }
    // Reached only when the arming let the call through, so a failed Write uses up no turn here.
    // Lowering cb makes the inner stream itself report the short count.
    if (shortAt_ != 0 && ++shortWrites_ == shortAt_ && shortKeep_ < cb)
        cb = shortKeep_;
    return inner_->Write(pv, cb, pcbWritten);
}
