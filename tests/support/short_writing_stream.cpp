/*
 * Passes IStream calls on to an inner stream and cuts Writes short from a chosen one on. Write
 * alone changes what it forwards and keeps the counts that Writes() and Stored() report.
 */
#include "tests/support/short_writing_stream.h"

#include <new>

ComPtr<ShortWritingStream> ShortWritingStream::Create(IStream* inner, int fromWrite, ULONG keep) {
    if (!inner)
        return ComPtr<ShortWritingStream>();
    // When memory runs out, new gives null here instead of throwing, and the caller gets an empty
    // pointer.
    return ComPtr<ShortWritingStream>::attach(new (std::nothrow)
                                                  ShortWritingStream(inner, fromWrite, keep));
}

ShortWritingStream::ShortWritingStream(IStream* inner, int fromWrite, ULONG keep)
    : inner_(ComPtr<IStream>::copy(inner)), fromWrite_(fromWrite), keep_(keep) {}

HRESULT ShortWritingStream::QueryInterface(REFIID riid, void** ppv) {
    return AnswerQueryInterface(static_cast<IStream*>(this), riid, ppv,
                                {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream});
}

HRESULT ShortWritingStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    return inner_->Read(pv, cb, pcbRead);
}

HRESULT ShortWritingStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    // Counted before the comparison, which makes fromWrite_ 1-based; a Write that fails counts
    // too.
    ++writes_;
    // With fromWrite 2 and keep 100, a first Write of 300 bytes goes through whole, a second
    // stores 100, and a later one of 80 is left as it is.
    const ULONG count = writes_ >= fromWrite_ && cb > keep_ ? keep_ : cb;
    ULONG done = 0;
    // The count goes to a local because the caller may pass null for its own, and stored_ needs it
    // either way.
    const HRESULT hr = inner_->Write(pv, count, &done);
    stored_ += done;
    if (pcbWritten)
        *pcbWritten = done;
    // The inner stream's answer is returned as it is, so a shortened Write still reports success
    // and only the count tells.
    return hr;
}

HRESULT ShortWritingStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
    return inner_->Seek(move, origin, newPosition);
}

HRESULT ShortWritingStream::SetSize(ULARGE_INTEGER newSize) {
    return inner_->SetSize(newSize);
}

// The inner stream does the copying, so Write here is not involved and neither count changes.
HRESULT ShortWritingStream::CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) {
    return inner_->CopyTo(target, cb, pcbRead, pcbWritten);
}

HRESULT ShortWritingStream::Commit(DWORD flags) {
    return inner_->Commit(flags);
}

HRESULT ShortWritingStream::Revert() {
    return inner_->Revert();
}

HRESULT ShortWritingStream::LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) {
    return inner_->LockRegion(offset, cb, lockType);
}

HRESULT ShortWritingStream::UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) {
    return inner_->UnlockRegion(offset, cb, lockType);
}

HRESULT ShortWritingStream::Stat(STATSTG* stat, DWORD flags) {
    return inner_->Stat(stat, flags);
}

// The clone comes from the inner stream and is not wrapped, so Writes to it are neither shortened
// nor counted here.
HRESULT ShortWritingStream::Clone(IStream** clone) {
    return inner_->Clone(clone);
}
