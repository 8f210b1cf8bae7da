/*
 * Shortens the count of each later Write before forwarding it, and reports what the inner stream
 * stored.
 */
#include "tests/support/short_writing_stream.h"

#include <new>

ComPtr<ShortWritingStream> ShortWritingStream::Create(IStream* inner, int fromWrite, ULONG keep) {
    if (!inner)
        return ComPtr<ShortWritingStream>();
    return ComPtr<ShortWritingStream>::attach(new (std::nothrow)
                                                  ShortWritingStream(inner, fromWrite, keep));
}

ShortWritingStream::ShortWritingStream(IStream* inner, int fromWrite, ULONG keep)
    : ForwardingStream(inner), fromWrite_(fromWrite), keep_(keep) {}

HRESULT ShortWritingStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    ++writes_;
    // With fromWrite 2 and keep 100, writes of 250, 250 and 60 bytes are forwarded as 250, 100 and
    // 60.
    const ULONG count = writes_ >= fromWrite_ && cb > keep_ ? keep_ : cb;
    // A local count keeps the total right when the caller passes a null pcbWritten.
    ULONG done = 0;
    const HRESULT hr = ForwardingStream::Write(pv, count, &done);
    stored_ += done;
    if (pcbWritten)
        *pcbWritten = done;
    return hr;
}
