// KBFilterStream (see kb_filter_stream.h).
#include "filter/kb_filter_stream.h"

#include <new>
#include <utility>

#include "engine/adjust_page.h"
#include "filter/destination_write_watch.h"
#include "filter/whole_stream_copy.h"
#include "platform/memory_stream.h"
#include "platform/stream_size.h"
#include "platform/trace.h"

ComPtr<KBFilterStream> KBFilterStream::Create() {
    return ComPtr<KBFilterStream>::attach(new (std::nothrow) KBFilterStream());
}

void* KBFilterStream::operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return HeapAlloc(GetProcessHeap(), 0, bytes);
}

void KBFilterStream::operator delete(void* object) noexcept {
    if (object)
        HeapFree(GetProcessHeap(), 0, object);
}

// Only for a constructor that throws, which this one does not.
void KBFilterStream::operator delete(void* object, const std::nothrow_t&) noexcept {
    operator delete(object);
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
    if (!Holding())
        return TraceFailure(TraceStep::CopyToApplication,
                            ForwardingStream::Write(pv, cb, pcbWritten));
    HRESULT hr = ForwardingStream::Write(pv, cb, pcbWritten);
    // The buffer answers a write it cannot take, past its limit or for memory, with
    // STG_E_MEDIUMFULL.
    if (hr == STG_E_MEDIUMFULL) {
        hr = HandOver(PastLimit(WriteEnd(cb)) ? STG_E_MEDIUMFULL : E_OUTOFMEMORY);
        if (SUCCEEDED(hr))
            hr = ForwardingStream::Write(pv, cb, pcbWritten);
        return TraceFailure(TraceStep::CopyToApplication, hr);
    }
    return NoteBufferResult(TraceFailure(TraceStep::BufferGrowth, hr));
}

HRESULT KBFilterStream::SetSize(ULARGE_INTEGER libNewSize) {
    if (!inner_)
        return E_POINTER;
    if (!Holding())
        return TraceFailure(TraceStep::CopyToApplication, ForwardingStream::SetSize(libNewSize));
    HRESULT hr = ForwardingStream::SetSize(libNewSize);
    // Past the limit: STG_E_MEDIUMFULL; memory it cannot have: E_OUTOFMEMORY.
    if (hr == STG_E_MEDIUMFULL || hr == E_OUTOFMEMORY) {
        hr = HandOver(PastLimit(libNewSize.QuadPart) ? STG_E_MEDIUMFULL : E_OUTOFMEMORY);
        if (SUCCEEDED(hr))
            hr = ForwardingStream::SetSize(libNewSize);
        return TraceFailure(TraceStep::CopyToApplication, hr);
    }
    return NoteBufferResult(TraceFailure(TraceStep::BufferGrowth, hr));
}

HRESULT KBFilterStream::NoteBufferResult(HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(bufferResult_))
        bufferResult_ = hr;
    return hr;
}

// A refused write leaves the buffer where it stood: its end is where the write would have ended.
ULONG64 KBFilterStream::WriteEnd(ULONG count) const {
    ULONG64 position = 0;
    return SUCCEEDED(StreamPosition(inner_.get(), &position)) ? position + count : 0;
}

HRESULT KBFilterStream::HandOver(HRESULT cause) {
    handOverCause_ = cause;
    ULONG64 position = 0;
    HRESULT hr = StreamPosition(inner_.get(), &position);
    ULONG64 held = 0;
    // From the buffer's own bytes: the copy needs no memory, which may have just run out.
    if (SUCCEEDED(hr))
        hr = CopyHeldStream(inner_.get(), destination_.get(), &held);
    // The driver's next byte belongs where it stood in the buffer: after what was held, unless
    // it had sought elsewhere (to rewrite a header, say).
    if (SUCCEEDED(hr) && position != held) {
        LARGE_INTEGER move;
        move.QuadPart = static_cast<LONGLONG>(position) - static_cast<LONGLONG>(held);
        hr = destination_->Seek(move, STREAM_SEEK_CUR, nullptr);
    }
    deliveredSize_ = held;
    handedOver_ = true;
    handOverResult_ = hr;
    inner_ = ComPtr<IStream>::copy(destination_.get());  // the buffer's memory goes now
    return hr;
}

HRESULT KBFilterStream::Admit(StreamMethod) {
    return handOverResult_;
}

ULONG64 KBFilterStream::SizeToTell(ULONG64 driversCount) const {
    const bool driversCallsReachIt = !Buffers() || (handedOver_ && SUCCEEDED(handOverResult_));
    return driversCallsReachIt ? driversCount : deliveredSize_;
}

HRESULT KBFilterStream::AttachDestination(LONG brightness, LONG contrast, IStream* destination,
                                          const PageForm& form) {
    if (!destination)
        return E_INVALIDARG;
    brightness_ = brightness;
    contrast_ = contrast;
    form_ = &form;
    ComPtr<IStream> held = ComPtr<IStream>::copy(destination);
    if (!Buffers()) {
        inner_ = std::move(held);
        return S_OK;
    }
    destination_ = std::move(held);
    // Our own stream, which reserves the page's address space from its headers and commits it
    // as the driver's data arrives: the page is never copied while it is buffered (the
    // platform's HGLOBAL stream copies its whole block on every growth).
    ComPtr<IStream> buffer;
    if (FAILED(CreateFileBufferStream(&form.buffer, buffer.put())) || !buffer)
        return E_OUTOFMEMORY;
    inner_ = std::move(buffer);
    return S_OK;
}

HRESULT KBFilterStream::RequireBuffer() const {
    // Adjusting mode whose buffer could not be made, streams already released or a page handed
    // over at the limit: there is no buffered image to work on.
    return inner_ && Holding() ? S_OK : E_UNEXPECTED;
}

// The buffer commits its pages in 64 KiB steps, ahead of what was written: it is trimmed to
// what was written before the adjustment takes memory of its own. A buffer that refuses is
// adjusted as it is.
void KBFilterStream::TrimBuffer() {
    ULARGE_INTEGER size;
    if (SUCCEEDED(StatStreamSize(inner_.get(), &size.QuadPart)))
        inner_->SetSize(size);
}

PageAnswer KBFilterStream::ApplyAdjustments() {
    if (!Buffers())
        return PageAnswer::Adjusted(0);
    const HRESULT ready = RequireBuffer();
    if (FAILED(ready))
        return PageAnswer::Failed(ready, 0);
    TrimBuffer();
    // The size the application is told is the engine's (TellFileSize,
    // engine/destination_writer.h): a failure before the writing leaves the 0. Never the
    // destination's Stat size, which counts whatever the stream held before this file.
    DestinationWriteWatch watch(destination_.get());
    const PageAnswer answer =
        AdjustPage(*form_, inner_.get(), &watch, Adjustment(brightness_, contrast_));
    destinationFailure_ = watch.FirstFailure();
    deliveredSize_ = answer.IsRefused() ? 0 : answer.sizeTold;
    return answer;
}

bool KBFilterStream::EngineRefusedMemory(const PageAnswer& answer) const {
    return answer.IsFailed() && answer.code == E_OUTOFMEMORY && SUCCEEDED(destinationFailure_);
}

HRESULT KBFilterStream::CopyOverFailedPage(ULONG64 reached) {
    HRESULT hr = RequireBuffer();
    if (FAILED(hr))
        return hr;
    // Nothing written: the stream stands where the page begins (a stream that cannot seek
    // takes it too). Else the writer stands after the bytes it wrote, its growth given back.
    ULONG64 start = 0;
    ULONG64 engineEnd = 0;
    if (reached > 0) {
        if (FAILED(StreamPosition(destination_.get(), &engineEnd)) || engineEnd < reached)
            return S_FALSE;
        start = engineEnd - reached;
        if (FAILED(SeekTo(destination_.get(), start)))
            return S_FALSE;
    }
    deliveredSize_ = 0;
    hr = CopyHeldStream(inner_.get(), destination_.get(), &deliveredSize_);
    if (FAILED(hr) || reached <= deliveredSize_)
        return hr;
    // The engine wrote past the driver's last byte: when the stream ends where the engine
    // stopped, that tail goes, so that only the driver's bytes follow where the page began.
    ULONG64 size = 0;
    hr = StatStreamSize(destination_.get(), &size);
    if (FAILED(hr) || size != engineEnd)
        return hr;
    ULARGE_INTEGER keep;
    keep.QuadPart = start + deliveredSize_;
    return destination_->SetSize(keep);
}

HRESULT KBFilterStream::CopyBufferedImage() {
    if (!Buffers())
        return S_OK;
    HRESULT hr = RequireBuffer();
    if (FAILED(hr))
        return hr;
    // Where the destination stands, as the adjusted file would be: nothing of this image has
    // reached it, so that is where the image begins.
    deliveredSize_ = 0;
    return CopyHeldStream(inner_.get(), destination_.get(), &deliveredSize_);
}

HRESULT KBFilterStream::ReleaseStreams() {
    destination_.reset();
    inner_.reset();
    return S_OK;
}
