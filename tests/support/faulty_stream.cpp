/*
 * Wraps a stream so that chosen calls fail or write short. Each IStream method first passes
 * through Fails, which counts the call and compares it with the arming, and only then reaches the
 * inner stream. The arming and the short write keep separate counters, so both can be active at
 * once. A new forwarding method has to call Fails first, or its calls are neither counted nor
 * failed.
 */
#include "tests/support/faulty_stream.h"

#include <new>

const char* StreamOpName(StreamOp op) {
    // Indexed by the enum's value, so the names must keep the order of StreamOp. Count, one past
    // Any, falls outside the table and gets the fallback.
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

FaultyStream::FaultyStream(IStream* inner) : inner_(ComPtr<IStream>::copy(inner)) {}

void FaultyStream::FailNth(StreamOp op, int k, HRESULT hr, bool sticky) {
    armedOp_ = op;
    armedAt_ = k;
    // Restarting the count makes k relative to this call: arming k = 1 after two reads fails the
    // third. The totals in calls_ and failures_ are kept.
    armedCalls_ = 0;
    armedCode_ = hr;
    sticky_ = sticky;
}

bool FaultyStream::Fails(StreamOp op, HRESULT* hr) {
    ++calls_[static_cast<size_t>(op)];
    ++calls_[static_cast<size_t>(StreamOp::Any)];
    // Calls of other operations return here without advancing armedCalls_.
    if (armedAt_ == 0 || (armedOp_ != StreamOp::Any && armedOp_ != op))
        return false;
    const int call = ++armedCalls_;
    // With Any and k = 3, the sequence Read, Seek, Write fails at the Write; a fourth call passes
    // unless sticky is set.
    if (call == armedAt_ || (sticky_ && call > armedAt_)) {
        ++failures_;
        *hr = armedCode_;
        return true;
    }
    return false;
}

HRESULT FaultyStream::QueryInterface(REFIID riid, void** ppv) {
    // Hands out the wrapper for all three interfaces, so calls through the result are still
    // counted. This method itself does not go through Fails.
    return AnswerQueryInterface(static_cast<IStream*>(this), riid, ppv,
                                {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream});
}

HRESULT FaultyStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    HRESULT hr = S_OK;
    if (Fails(StreamOp::Read, &hr)) {
        if (pcbRead)
            *pcbRead = 0;
        return hr;
    }
    return inner_->Read(pv, cb, pcbRead);
}

HRESULT FaultyStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    HRESULT hr = S_OK;
    if (Fails(StreamOp::Write, &hr)) {
        if (pcbWritten)
            *pcbWritten = 0;
        return hr;
    }
    // Only writes that got past Fails are counted here. With k = 2 and keep = 100, the second such
    // write of 4096 bytes forwards 100; a keep of cb or more changes nothing but still uses up the
    // turn.
    if (shortAt_ != 0 && ++shortWrites_ == shortAt_ && shortKeep_ < cb)
        cb = shortKeep_;
    return inner_->Write(pv, cb, pcbWritten);
}

HRESULT FaultyStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
    HRESULT hr = S_OK;
    if (Fails(StreamOp::Seek, &hr))
        return hr;
    return inner_->Seek(move, origin, newPosition);
}

HRESULT FaultyStream::SetSize(ULARGE_INTEGER newSize) {
    HRESULT hr = S_OK;
    if (Fails(StreamOp::SetSize, &hr))
        return hr;
    return inner_->SetSize(newSize);
}

HRESULT FaultyStream::CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                             ULARGE_INTEGER* pcbWritten) {
    HRESULT hr = S_OK;
    if (Fails(StreamOp::CopyTo, &hr)) {
        if (pcbRead)
            pcbRead->QuadPart = 0;
        if (pcbWritten)
            pcbWritten->QuadPart = 0;
        return hr;
    }
    // The inner stream does the copying, so its reads do not pass through Read here and an arming
    // on Read does not see them.
    return inner_->CopyTo(target, cb, pcbRead, pcbWritten);
}

HRESULT FaultyStream::Commit(DWORD flags) {
    HRESULT hr = S_OK;
    if (Fails(StreamOp::Commit, &hr))
        return hr;
    return inner_->Commit(flags);
}

HRESULT FaultyStream::Revert() {
    HRESULT hr = S_OK;
    if (Fails(StreamOp::Revert, &hr))
        return hr;
    return inner_->Revert();
}

HRESULT FaultyStream::LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) {
    HRESULT hr = S_OK;
    if (Fails(StreamOp::LockRegion, &hr))
        return hr;
    return inner_->LockRegion(offset, cb, lockType);
}

HRESULT FaultyStream::UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) {
    HRESULT hr = S_OK;
    if (Fails(StreamOp::UnlockRegion, &hr))
        return hr;
    return inner_->UnlockRegion(offset, cb, lockType);
}

HRESULT FaultyStream::Stat(STATSTG* stat, DWORD flags) {
    HRESULT hr = S_OK;
    if (Fails(StreamOp::Stat, &hr))
        return hr;
    return inner_->Stat(stat, flags);
}

HRESULT FaultyStream::Clone(IStream** clone) {
    HRESULT hr = S_OK;
    if (Fails(StreamOp::Clone, &hr)) {
        if (clone)
            *clone = nullptr;
        return hr;
    }
    // Calls on the clone bypass Fails, so they are neither counted nor failed.
    return inner_->Clone(clone);
}
