// ShortWritingStream: an IStream that forwards every call to an inner stream, but whose Writes
// from the k-th on store only part of what they are given and still answer S_OK, with the
// count they did store, as a full medium or a faulty device stream may. Everything else, and
// the Writes before the k-th, reach the inner stream unchanged.
//
//     ComPtr<ShortWritingStream> app = ShortWritingStream::Create(EmptyStream().get(), 2, 100);
//     // the second and every later Write store at most 100 bytes each
#pragma once

#include <cstddef>

#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/ref_counted.h"

class ShortWritingStream final : public RefCounted<IStream> {
  public:
    // Writes from the `fromWrite`-th (1-based) on store at most `keep` bytes each. Empty for a
    // null inner stream or when memory runs out.
    static ComPtr<ShortWritingStream> Create(IStream* inner, int fromWrite, ULONG keep);

    IStream* inner() const { return inner_.get(); }
    int Writes() const { return writes_; }
    // Bytes the Writes stored (what they answered as written).
    ULONG64 Stored() const { return stored_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* newPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                     ULARGE_INTEGER* pcbWritten) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb,
                                         DWORD lockType) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb,
                                           DWORD lockType) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override;

  private:
    ShortWritingStream(IStream* inner, int fromWrite, ULONG keep);
    ~ShortWritingStream() override = default;

    ComPtr<IStream> inner_;
    int fromWrite_;
    ULONG keep_;
    int writes_ = 0;
    ULONG64 stored_ = 0;
};
