// ForwardingStream: the base of an IStream that hands every call to a stream behind it (the
// filter's stream, the tests' faulty and short-writing streams). A derived stream overrides
// only the calls it treats otherwise, and may refuse any call before it is handed on (Admit).
//
//     class CountingStream final : public ForwardingStream {
//         HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* written) override {
//             ++writes_;
//             return ForwardingStream::Write(pv, cb, written);
//         }
//     };
#pragma once

#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/ref_counted.h"

// The IStream calls, in the order of the interface. Any is no call of its own: it stands for
// every one of them where calls are chosen by kind (the tests' faulty stream); Count is the
// number of kinds with it.
enum class StreamMethod : int {
    Read,
    Write,
    Seek,
    SetSize,
    CopyTo,
    Commit,
    Revert,
    LockRegion,
    UnlockRegion,
    Stat,
    Clone,
    Any,
    Count
};

class ForwardingStream : public RefCounted<IStream> {
  public:
    // IUnknown, ISequentialStream and IStream, with one pointer; a null ppv gives E_POINTER.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;

    // Each call: E_POINTER when there is no stream behind; else what Admit answers, when that
    // fails (the call's out-counts set to 0 and its out-pointer to null); else the stream
    // behind's answer. Clone hands out the stream behind's clone, not a second wrapper.
    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                                   ULARGE_INTEGER* plibNewPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                     ULARGE_INTEGER* pcbWritten) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                         DWORD dwLockType) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                           DWORD dwLockType) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) override;

    IStream* inner() const { return inner_.get(); }

  protected:
    ForwardingStream() = default;
    explicit ForwardingStream(IStream* inner) : inner_(ComPtr<IStream>::copy(inner)) {}
    ~ForwardingStream() override = default;

    // S_OK lets `call` go on to the stream behind; a failure is its answer instead. Every
    // call goes on unless a derived stream says otherwise.
    virtual HRESULT Admit(StreamMethod call) { return S_OK; }

    // The stream behind, which a derived stream may attach, change or give up at any time.
    ComPtr<IStream> inner_;

  private:
    // `forward` given the stream behind, unless there is none (E_POINTER) or Admit refuses
    // `call` (its answer, once `clear` has reset the call's out-values).
    template <class Forward, class Clear>
    HRESULT Pass(StreamMethod call, Forward forward, Clear clear);
};
