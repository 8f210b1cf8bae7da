// The platform's decoder reads its input through a WatchedStream, which keeps the first failure
// of the stream behind: the decoder turns a failing Read into a Status of its own, and the
// engine must tell a failing source (a failure, with the stream's HRESULT) from a file the
// decoder refuses (a refusal).
#pragma once

#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/forwarding_stream.h"

class WatchedStream final : public ForwardingStream {
  public:
    // Over `inner` (a reference of its own); empty when memory runs out.
    static ComPtr<WatchedStream> Create(IStream* inner);

    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                                   ULARGE_INTEGER* plibNewPosition) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

    // The first failing Read, Seek or Stat of the stream behind, or S_OK.
    HRESULT FirstFailure() const { return firstFailure_; }

  private:
    explicit WatchedStream(IStream* inner) : ForwardingStream(inner) {}
    ~WatchedStream() override = default;
    HRESULT Note(HRESULT hr);

    HRESULT firstFailure_ = S_OK;
};
