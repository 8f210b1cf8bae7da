// KBFilterStream (see kb_filter_stream.h).
#include "filter/kb_filter_stream.h"

#include <cstring>
#include <new>

#include "engine/adjust_bitmap_stream.h"
#include "filter/module_count.h"
#include "platform/memory_stream.h"
#include "platform/trace.h"

KBFilterStream* KBFilterStream::Create() {
    auto* stream = new (std::nothrow) KBFilterStream();
    if (stream)
        stream->AddRef();
    return stream;
}

KBFilterStream::~KBFilterStream() {
    ReleaseStreams();
}

HRESULT KBFilterStream::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // ISequentialStream is deliberately not offered: the driver is handed an IStream.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IStream))
        return E_NOINTERFACE;
    *ppv = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
}

ULONG KBFilterStream::AddRef() {
    // The first reference makes the object live in the module's count.
    if (m_refCount == 0)
        InterlockedIncrement(&g_moduleRefCount);
    return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
}

ULONG KBFilterStream::Release() {
    const LONG count = InterlockedDecrement(&m_refCount);
    if (count == 0) {
        delete this;
        InterlockedDecrement(&g_moduleRefCount);
    }
    return static_cast<ULONG>(count);
}

HRESULT KBFilterStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    return m_inner ? m_inner->Read(pv, cb, pcbRead) : E_POINTER;
}

HRESULT KBFilterStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    return TraceFailure(m_destination ? TraceStep::BufferGrowth : TraceStep::CopyToApplication,
                        m_inner ? m_inner->Write(pv, cb, pcbWritten) : E_POINTER);
}

HRESULT KBFilterStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                             ULARGE_INTEGER* plibNewPosition) {
    return m_inner ? m_inner->Seek(dlibMove, dwOrigin, plibNewPosition) : E_POINTER;
}

HRESULT KBFilterStream::SetSize(ULARGE_INTEGER libNewSize) {
    return TraceFailure(m_destination ? TraceStep::BufferGrowth : TraceStep::CopyToApplication,
                        m_inner ? m_inner->SetSize(libNewSize) : E_POINTER);
}

HRESULT KBFilterStream::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                               ULARGE_INTEGER* pcbWritten) {
    return m_inner ? m_inner->CopyTo(pstm, cb, pcbRead, pcbWritten) : E_POINTER;
}

HRESULT KBFilterStream::Commit(DWORD grfCommitFlags) {
    return m_inner ? m_inner->Commit(grfCommitFlags) : E_POINTER;
}

HRESULT KBFilterStream::Revert() {
    return m_inner ? m_inner->Revert() : E_POINTER;
}

HRESULT KBFilterStream::LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) {
    return m_inner ? m_inner->LockRegion(libOffset, cb, dwLockType) : E_POINTER;
}

HRESULT KBFilterStream::UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                     DWORD dwLockType) {
    return m_inner ? m_inner->UnlockRegion(libOffset, cb, dwLockType) : E_POINTER;
}

HRESULT KBFilterStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
    return m_inner ? m_inner->Stat(pstatstg, grfStatFlag) : E_POINTER;
}

// A clone of the wrapped stream, not a second filter stream.
HRESULT KBFilterStream::Clone(IStream** ppstm) {
    return m_inner ? m_inner->Clone(ppstm) : E_POINTER;
}

HRESULT KBFilterStream::AttachDestination(LONG brightness, LONG contrast, IStream* destination) {
    if (!destination)
        return E_INVALIDARG;
    m_brightness = brightness;
    m_contrast = contrast;
    destination->AddRef();
    if (!HasAdjustments()) {
        m_inner = destination;
        return S_OK;
    }
    m_destination = destination;
    // Our own growable stream: the platform's HGLOBAL stream copies its whole block on every
    // growth, which makes buffering a page in 64 KiB writes quadratic.
    IStream* buffer = nullptr;
    if (FAILED(CreateMemoryStream(&buffer)) || !buffer)
        return TraceFailure(TraceStep::BufferGrowth, E_OUTOFMEMORY);
    m_inner = buffer;
    return S_OK;
}

HRESULT KBFilterStream::RequireBuffer() const {
    // Adjusting mode whose buffer could not be made, or streams already released: there is
    // no buffered image to work on.
    return m_inner && m_destination ? S_OK : E_UNEXPECTED;
}

// The buffer grew geometrically while the driver wrote, and may hold up to as much spare
// capacity as image: it is trimmed to what was written before the adjustment takes memory of
// its own. A buffer that refuses is adjusted as it is.
void KBFilterStream::TrimBuffer() {
    STATSTG stat;
    std::memset(&stat, 0, sizeof(stat));
    if (FAILED(m_inner->Stat(&stat, STATFLAG_NONAME)))
        return;
    if (stat.pwcsName)
        CoTaskMemFree(stat.pwcsName);
    m_inner->SetSize(stat.cbSize);
}

HRESULT KBFilterStream::ApplyAdjustments() {
    if (!HasAdjustments())
        return S_OK;
    const HRESULT ready = RequireBuffer();
    if (FAILED(ready))
        return ready;
    TrimBuffer();
    return AdjustBitmapStream(m_brightness, m_contrast, m_inner, m_destination, &m_adjustedSize, 0,
                              0, 0, 0);
}

HRESULT KBFilterStream::CopyBufferedImage() {
    if (!HasAdjustments())
        return S_OK;
    HRESULT hr = RequireBuffer();
    if (FAILED(hr))
        return hr;
    LARGE_INTEGER zero = {};
    ULARGE_INTEGER end = {};
    hr = m_inner->Seek(zero, STREAM_SEEK_END, &end);
    if (SUCCEEDED(hr))
        hr = m_inner->Seek(zero, STREAM_SEEK_SET, nullptr);
    // The destination receives the file from its start, as the adjusted file would be.
    if (SUCCEEDED(hr))
        hr = m_destination->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return hr;
    ULARGE_INTEGER read = {};
    ULARGE_INTEGER written = {};
    hr = m_inner->CopyTo(m_destination, end, &read, &written);
    if (FAILED(hr))
        return hr;
    m_adjustedSize = written.QuadPart;
    return written.QuadPart == end.QuadPart ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT KBFilterStream::ReleaseStreams() {
    if (IStream* destination = m_destination) {
        m_destination = nullptr;
        destination->Release();
    }
    if (IStream* inner = m_inner) {
        m_inner = nullptr;
        inner->Release();
    }
    return S_OK;
}
