// The application's stream as the engine writes a page into it, with the first failure of its
// own Write kept: an E_OUTOFMEMORY in the engine's answer may be the engine's memory refused
// (its blocks, a decoder's or writer's allocation) or the application's stream refusing to
// grow, and only the first has the page handed on as the driver wrote it.
//
// It lives for one AdjustPage call, on the caller's stack: it takes no memory, which may have
// just run out. The engine borrows its destination for the call and keeps no reference past
// it, so the watch's own count never leaves the one it starts with.
#pragma once

#include "platform/com_api.h"
#include "platform/forwarding_stream.h"

class DestinationWriteWatch final : public ForwardingStream {
  public:
    explicit DestinationWriteWatch(IStream* destination) : ForwardingStream(destination) {}
    ~DestinationWriteWatch() override = default;

    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        const HRESULT hr = ForwardingStream::Write(pv, cb, pcbWritten);
        if (FAILED(hr) && SUCCEEDED(firstFailure_))
            firstFailure_ = hr;
        return hr;
    }

    // The first failing Write of the application's stream, or S_OK.
    HRESULT FirstFailure() const { return firstFailure_; }

  private:
    HRESULT firstFailure_ = S_OK;
};
