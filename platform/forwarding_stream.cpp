// ForwardingStream (see forwarding_stream.h).
#include "platform/forwarding_stream.h"

namespace {

// What a refused call leaves in out-values it does not have.
struct NoOutValues {
    // For the calls whose out-values are left as the caller had them when Admit refuses.
    void operator()() const {}
};

}  // namespace

// The template can be defined in this source file because it is private and each use of it is
// below. Both callables run before it returns, so the lambdas may capture the callers' parameters
// by reference.
template <class Forward, class Clear>
HRESULT ForwardingStream::Pass(StreamMethod call, Forward forward, Clear clear) {
    // Admit is not asked and `clear` does not run in this case, so the out-values keep what they
    // held.
    if (!inner_)
        return E_POINTER;
    const HRESULT admitted = Admit(call);
    // Only failures stop the call: an Admit that answers S_FALSE lets it through, and that value
    // is dropped.
    if (FAILED(admitted)) {
        clear();
        return admitted;
    }
    // inner_ is read after Admit has run, so an Admit that attaches another stream redirects this
    // very call. It must not leave inner_ empty when it admits, as there is no second test.
    return forward(inner_.get());
}

HRESULT ForwardingStream::QueryInterface(REFIID riid, void** ppv) {
    // Answered here, without Admit or the stream behind: an interface pointer from that stream
    // would let callers go round this wrapper.
    return AnswerQueryInterface(static_cast<IStream*>(this), riid, ppv,
                                {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream});
}

HRESULT ForwardingStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    return Pass(
        StreamMethod::Read, [&](IStream* s) { return s->Read(pv, cb, pcbRead); },
        [&] {
            // The count is optional in this interface, hence the null test.
            if (pcbRead)
                *pcbRead = 0;
        });
}

HRESULT ForwardingStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    return Pass(
        StreamMethod::Write, [&](IStream* s) { return s->Write(pv, cb, pcbWritten); },
        [&] {
            if (pcbWritten)
                *pcbWritten = 0;
        });
}

HRESULT ForwardingStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                               ULARGE_INTEGER* plibNewPosition) {
    return Pass(
        StreamMethod::Seek,
        [&](IStream* s) { return s->Seek(dlibMove, dwOrigin, plibNewPosition); }, NoOutValues());
}

HRESULT ForwardingStream::SetSize(ULARGE_INTEGER libNewSize) {
    return Pass(
        StreamMethod::SetSize, [&](IStream* s) { return s->SetSize(libNewSize); }, NoOutValues());
}

HRESULT ForwardingStream::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                 ULARGE_INTEGER* pcbWritten) {
    // The stream behind does the whole copy and knows nothing of this wrapper, so a derived
    // stream's Read override does not see these bytes. One that counts or alters reads has to
    // override CopyTo as well.
    return Pass(
        StreamMethod::CopyTo, [&](IStream* s) { return s->CopyTo(pstm, cb, pcbRead, pcbWritten); },
        [&] {
            if (pcbRead)
                pcbRead->QuadPart = 0;
            if (pcbWritten)
                pcbWritten->QuadPart = 0;
        });
}

HRESULT ForwardingStream::Commit(DWORD grfCommitFlags) {
    return Pass(
        StreamMethod::Commit, [&](IStream* s) { return s->Commit(grfCommitFlags); }, NoOutValues());
}

HRESULT ForwardingStream::Revert() {
    return Pass(
        StreamMethod::Revert, [](IStream* s) { return s->Revert(); }, NoOutValues());
}

HRESULT ForwardingStream::LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                     DWORD dwLockType) {
    return Pass(
        StreamMethod::LockRegion,
        [&](IStream* s) { return s->LockRegion(libOffset, cb, dwLockType); }, NoOutValues());
}

HRESULT ForwardingStream::UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                       DWORD dwLockType) {
    // Admitted separately from LockRegion: a derived stream that admits the lock but refuses this
    // call leaves the region locked.
    return Pass(
        StreamMethod::UnlockRegion,
        [&](IStream* s) { return s->UnlockRegion(libOffset, cb, dwLockType); }, NoOutValues());
}

HRESULT ForwardingStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
    // On refusal the record is not cleared, so callers must not use it after a failure.
    return Pass(
        StreamMethod::Stat, [&](IStream* s) { return s->Stat(pstatstg, grfStatFlag); },
        NoOutValues());
}

HRESULT ForwardingStream::Clone(IStream** ppstm) {
    // Calls on the clone are not put to Admit, since it is not wrapped.
    return Pass(
        StreamMethod::Clone, [&](IStream* s) { return s->Clone(ppstm); },
        [&] {
            if (ppstm)
                *ppstm = nullptr;
        });
}
