// KBFilterStream (see kb_filter_stream.h).
#include "filter/kb_filter_stream.h"

#include <new>
#include <utility>

#include "engine/adjust_bitmap_stream.h"
#include "filter/page_buffer_rule.h"
#include "platform/memory_stream.h"
#include "platform/stream_size.h"
#include "platform/trace.h"

ComPtr<KBFilterStream> KBFilterStream::Create() {
    return ComPtr<KBFilterStream>::attach(new (std::nothrow) KBFilterStream());
}

HRESULT KBFilterStream::QueryInterface(REFIID riid, void** ppv) {
    // ISequentialStream is deliberately not offered: the driver is handed an IStream.
    return AnswerQueryInterface(static_cast<IStream*>(this), riid, ppv,
                                {&IID_IUnknown, &IID_IStream});
}

// A failure of the stream behind is traced under the step it serves; a call after the streams
// were released is refused without a line, as argument and state checks are.
HRESULT KBFilterStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    if (!inner_)
        return E_POINTER;
    return TraceFailure(destination_ ? TraceStep::BufferGrowth : TraceStep::CopyToApplication,
                        ForwardingStream::Write(pv, cb, pcbWritten));
}

HRESULT KBFilterStream::SetSize(ULARGE_INTEGER libNewSize) {
    if (!inner_)
        return E_POINTER;
    return TraceFailure(destination_ ? TraceStep::BufferGrowth : TraceStep::CopyToApplication,
                        ForwardingStream::SetSize(libNewSize));
}

HRESULT KBFilterStream::AttachDestination(LONG brightness, LONG contrast, IStream* destination) {
    if (!destination)
        return E_INVALIDARG;
    brightness_ = brightness;
    contrast_ = contrast;
    ComPtr<IStream> held = ComPtr<IStream>::copy(destination);
    if (!HasAdjustments()) {
        inner_ = std::move(held);
        return S_OK;
    }
    destination_ = std::move(held);
    // Our own stream, which reserves the page's address space from its headers and commits it
    // as the driver's data arrives: the page is never copied while it is buffered (the
    // platform's HGLOBAL stream copies its whole block on every growth).
    ComPtr<IStream> buffer;
    if (FAILED(CreateFileBufferStream(&kPageBufferRule, buffer.put())) || !buffer)
        return TraceFailure(TraceStep::BufferGrowth, E_OUTOFMEMORY);
    inner_ = std::move(buffer);
    return S_OK;
}

HRESULT KBFilterStream::RequireBuffer() const {
    // Adjusting mode whose buffer could not be made, or streams already released: there is
    // no buffered image to work on.
    return inner_ && destination_ ? S_OK : E_UNEXPECTED;
}

// The buffer commits its pages in 64 KiB steps, ahead of what was written: it is trimmed to
// what was written before the adjustment takes memory of its own. A buffer that refuses is
// adjusted as it is.
void KBFilterStream::TrimBuffer() {
    ULARGE_INTEGER size;
    if (SUCCEEDED(StatStreamSize(inner_.get(), &size.QuadPart)))
        inner_->SetSize(size);
}

HRESULT KBFilterStream::ApplyAdjustments() {
    if (!HasAdjustments())
        return S_OK;
    const HRESULT ready = RequireBuffer();
    if (FAILED(ready))
        return ready;
    TrimBuffer();
    // The size the application is told is the engine's (TellFileSize,
    // engine/destination_writer.h): a failure before the writing leaves the 0. Never the
    // destination's Stat size, which counts whatever the stream held before this file.
    adjustedSize_ = 0;
    return AdjustBitmapStream(inner_.get(), destination_.get(), {brightness_, contrast_},
                              &adjustedSize_);
}

HRESULT KBFilterStream::CopyBufferedImage() {
    if (!HasAdjustments())
        return S_OK;
    HRESULT hr = RequireBuffer();
    if (FAILED(hr))
        return hr;
    ULONG64 fileBytes = 0;
    hr = SeekToEnd(inner_.get(), &fileBytes);
    if (FAILED(hr))
        return hr;
    hr = SeekTo(inner_.get(), 0);
    if (FAILED(hr))
        return hr;
    // The destination receives the file from its start, as the adjusted file would be.
    hr = SeekTo(destination_.get(), 0);
    if (FAILED(hr))
        return hr;
    ULARGE_INTEGER count = {};
    count.QuadPart = fileBytes;
    ULARGE_INTEGER read = {};
    ULARGE_INTEGER written = {};
    hr = inner_->CopyTo(destination_.get(), count, &read, &written);
    // The size told follows the writers' rule (TellFileSize, engine/destination_writer.h); a
    // stream that says it took more than it was given is not believed past the file's end.
    adjustedSize_ = written.QuadPart < fileBytes ? written.QuadPart : fileBytes;
    if (FAILED(hr))
        return hr;
    return adjustedSize_ == fileBytes ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT KBFilterStream::ReleaseStreams() {
    destination_.reset();
    inner_.reset();
    return S_OK;
}
