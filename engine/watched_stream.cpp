/*
 * Sends Read, Seek and Stat on to the stream behind and passes each result through Note, which
 * returns it unchanged once a first failure is kept.
 */
#include "engine/watched_stream.h"

#include <new>

ComPtr<WatchedStream> WatchedStream::Create(IStream* inner) {
    return ComPtr<WatchedStream>::attach(new (std::nothrow) WatchedStream(inner));
}

HRESULT WatchedStream::Note(HRESULT hr) {
    // A later failure never replaces the first: E_ACCESSDENIED followed by E_FAIL leaves
    // E_ACCESSDENIED. S_FALSE counts as success and is not kept.
    if (FAILED(hr) && SUCCEEDED(firstFailure_))
        firstFailure_ = hr;
    return hr;
}

HRESULT WatchedStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    return Note(ForwardingStream::Read(pv, cb, pcbRead));
}

HRESULT WatchedStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                            ULARGE_INTEGER* plibNewPosition) {
    return Note(ForwardingStream::Seek(dlibMove, dwOrigin, plibNewPosition));
}

HRESULT WatchedStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
    return Note(ForwardingStream::Stat(pstatstg, grfStatFlag));
}
