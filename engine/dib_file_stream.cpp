/*
 * Presents a DIB's stream as a file with a header in front: positions 0 to 13 come from a stored
 * header, later ones from the DIB at the position less 14. CreateDibFileStream measures the DIB,
 * builds that header and hands out the stream. Read and Seek share position_, which alone decides
 * where the next read falls.
 */
#include "engine/dib_file_stream.h"

#include <cstring>
#include <new>

#include "platform/bitmap_file.h"
#include "platform/bitmap_format.h"
#include "platform/com_ptr.h"
#include "platform/in_place_stream_calls.h"
#include "platform/ref_counted.h"
#include "platform/stream_seek.h"
#include "platform/stream_size.h"

namespace {

using bitmap_format::kFileHeaderBytes;
// A position past the file's end reads nothing; positions stay far below 2^63.
constexpr ULONG64 kMostPosition = ULONG64{1} << 62;

class DibFileStream final : public InPlaceStreamCalls<RefCounted<IStream>> {
  public:
    DibFileStream(IStream* dib, const BYTE* header, ULONG64 dibBytes, ULONG64 position)
        : dib_(ComPtr<IStream>::copy(dib)), dibBytes_(dibBytes), position_(position) {
        std::memcpy(header_, header, sizeof(header_));
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return AnswerQueryInterface(static_cast<IStream*>(this), riid, ppv,
                                    {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream});
    }

    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead)
            *pcbRead = 0;
        if (!pv && cb > 0)
            return STG_E_INVALIDPOINTER;
        BYTE* to = static_cast<BYTE*>(pv);
        ULONG done = 0;
        // A read may span both parts: at position 10 with cb 20, 4 bytes come from the header,
        // then up to 16 from the DIB's start.
        if (position_ < kFileHeaderBytes && cb > 0) {
            const ULONG64 left = kFileHeaderBytes - position_;
            const ULONG count = static_cast<ULONG>(left < cb ? left : cb);
            std::memcpy(to, header_ + position_, count);
            done = count;
            position_ += count;
        }
        const ULONG64 end = kFileHeaderBytes + dibBytes_;
        if (done < cb && position_ < end) {
            const ULONG64 left = end - position_;
            const ULONG wanted = static_cast<ULONG>(left < cb - done ? left : cb - done);
            // Clones share the DIB's stream, so its position may have moved since the last read.
            // The subtraction cannot wrap: bytes are still wanted here only once position_ has
            // reached 14.
            HRESULT hr = SeekTo(dib_.get(), position_ - kFileHeaderBytes);
            ULONG read = 0;
            if (SUCCEEDED(hr))
                hr = dib_->Read(to + done, wanted, &read);
            // Header bytes already copied stay counted in both position_ and the answer, so a
            // retry goes on at the DIB's first byte.
            if (FAILED(hr)) {
                if (pcbRead)
                    *pcbRead = done;
                return hr;
            }
            // Clamped so that a stream overstating its count cannot push position_ past the end.
            read = read < wanted ? read : wanted;
            done += read;
            position_ += read;
        }
        // A short read is still S_OK, even with 0 bytes at the end: the caller must look at the
        // count.
        if (pcbRead)
            *pcbRead = done;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* pcbWritten) override {
        if (pcbWritten)
            *pcbWritten = 0;
        return STG_E_ACCESSDENIED;
    }

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* newPosition) override {
        ULONG64 position = 0;
        const HRESULT hr =
            SeekTarget(origin, move.QuadPart, position_, kFileHeaderBytes + dibBytes_,
                       kMostPosition, STG_E_INVALIDFUNCTION, &position);
        if (FAILED(hr))
            return hr;
        // Stored only once the target is accepted, so a refused seek leaves the position as it
        // was.
        position_ = position;
        if (newPosition)
            newPosition->QuadPart = position;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER* pcbRead,
                                     ULARGE_INTEGER* pcbWritten) override {
        if (pcbRead)
            pcbRead->QuadPart = 0;
        if (pcbWritten)
            pcbWritten->QuadPart = 0;
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        std::memset(stat, 0, sizeof(*stat));
        stat->pwcsName = nullptr;  // no name, whatever the flag asks
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = kFileHeaderBytes + dibBytes_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
        if (!clone)
            return E_POINTER;
        *clone = new (std::nothrow) DibFileStream(dib_.get(), header_, dibBytes_, position_);
        return *clone ? S_OK : E_OUTOFMEMORY;
    }

  private:
    // Private, so that outside code can neither delete the stream nor put one on the stack.
    ~DibFileStream() override = default;

    ComPtr<IStream> dib_;
    BYTE header_[kFileHeaderBytes];
    // Fixed at creation: a DIB stream that grows later is still read only up to this size.
    ULONG64 dibBytes_;
    ULONG64 position_;
};

}  // namespace

HRESULT CreateDibFileStream(IStream* dib, const SourceView& view, IStream** file,
                            RefusalNote* refusal) {
    // Cleared before the checks, so that a failure leaves null in a given `file`.
    if (file)
        *file = nullptr;
    if (!dib || !file || view.form != SourceForm::kDib)
        return E_INVALIDARG;
    ULONG64 dibBytes = 0;
    // The size is what the stream holds, not what the DIB's header declares. Nothing here puts the
    // stream's position back afterwards.
    const HRESULT hr = SeekToEnd(dib, &dibBytes);
    if (FAILED(hr))
        return hr;
    // Both header fields are 32 bits, so these limits keep the casts below exact: a DIB of
    // 4294967281 bytes just fits, one byte more is refused.
    if (dibBytes + kFileHeaderBytes > UINT32_MAX ||
        ULONG64{view.pixelsAt} + kFileHeaderBytes > UINT32_MAX)
        return Refuse(refusal, refusal_check::kFileTooLarge,
                      HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    BYTE header[kFileHeaderBytes];
    bitmap_format::StoreFileHeader(
        bitmap_format::FileHeaderFor(static_cast<DWORD>(dibBytes + kFileHeaderBytes),
                                     static_cast<DWORD>(view.pixelsAt + kFileHeaderBytes)),
        header);
    *file = new (std::nothrow) DibFileStream(dib, header, dibBytes, 0);
    return *file ? S_OK : E_OUTOFMEMORY;
}
