/*
 * Presents two byte ranges as one read-only IStream: a short head copied into the object, then a
 * buffer that is only pointed to. One position, counted from the first head byte, runs across
 * both; reading picks the range from it and seeking moves it. The creating function checks the
 * arguments once, and the constructor and the clone call rely on that. Reference counting and the
 * calls not overridden here come from the base templates.
 */
#include "platform/byte_view_stream.h"

#include <cstring>
#include <new>

#include "platform/in_place_stream_calls.h"
#include "platform/memory_stream_faults.h"
#include "platform/ref_counted.h"
#include "platform/stream_seek.h"

namespace {

// A position past the end reads nothing; positions stay far below 2^63.
constexpr ULONG64 kMostPosition = ULONG64{1} << 62;

// The host's fault seam fails a read or a seek of the page as it fails the memory stream's.
using memory_stream_faults::Call;
using memory_stream_faults::InjectedFailure;

class ByteViewStream final : public InPlaceStreamCalls<RefCounted<IStream>> {
  public:
    ByteViewStream(const BYTE* bytes, uint64_t size, const BYTE* head, size_t headBytes,
                   ULONG64 position)
        : bytes_(bytes), size_(size), headBytes_(headBytes), position_(position) {
        // `head` may be null when the count is 0, and memcpy must not be given a null pointer even
        // for no bytes. The count's upper bound is checked by CreateByteViewStream, not here.
        if (headBytes)
            std::memcpy(head_, head, headBytes);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return AnswerQueryInterface(static_cast<IStream*>(this), riid, ppv,
                                    {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream});
    }

    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        // Cleared before anything can fail, so each early return reports 0 bytes.
        if (pcbRead)
            *pcbRead = 0;
        HRESULT hr = S_OK;
        if (InjectedFailure(Call::Read, &hr))
            return hr;
        // A null buffer is accepted for a read of 0 bytes, which then succeeds.
        if (!pv && cb != 0)
            return STG_E_INVALIDPOINTER;
        BYTE* to = static_cast<BYTE*>(pv);
        ULONG count = 0;
        // Two passes at most, one for each range. With a 14-byte head, position 10 and cb 20, the
        // first pass copies 4 head bytes and the second 16 from the start of bytes_, given that
        // many. At or past the end no pass runs.
        while (count < cb && position_ < headBytes_ + size_) {
            const bool inHead = position_ < headBytes_;
            const BYTE* from = inHead ? head_ + position_ : bytes_ + (position_ - headBytes_);
            const ULONG64 available =
                inHead ? headBytes_ - position_ : headBytes_ + size_ - position_;
            // Compared in 64 bits before narrowing, so a view with more than 4 GiB left is not cut
            // to its low 32 bits.
            const ULONG piece = available < cb - count ? static_cast<ULONG>(available) : cb - count;
            std::memcpy(to + count, from, piece);
            count += piece;
            position_ += piece;
        }
        if (pcbRead)
            *pcbRead = count;
        // A read cut short by the end is still S_OK; callers learn of the end from the count.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* pcbWritten) override {
        if (pcbWritten)
            *pcbWritten = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* newPosition) override {
        HRESULT hr = S_OK;
        if (InjectedFailure(Call::Seek, &hr))
            return hr;
        // The end is that of head and view together, so offsets from it take the head into
        // account.
        hr = SeekTarget(origin, move.QuadPart, position_, headBytes_ + size_, kMostPosition,
                        STG_E_INVALIDFUNCTION, &position_);
        // The caller's value is left alone when the seek fails.
        if (SUCCEEDED(hr) && newPosition)
            newPosition->QuadPart = position_;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER* pcbRead,
                                     ULARGE_INTEGER* pcbWritten) override {
        if (pcbRead)
            pcbRead->QuadPart = 0;
        if (pcbWritten)
            pcbWritten->QuadPart = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        // The flags are ignored: the name stays null whether or not it was asked for, so the
        // caller has none to free.
        std::memset(stat, 0, sizeof(*stat));
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = headBytes_ + size_;
        return S_OK;
    }
    // The clone gets its own copy of the head but shares the viewed buffer. It may outlive this
    // stream, not the buffer, and its position moves independently afterwards.
    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
        if (!clone)
            return E_POINTER;
        *clone = new (std::nothrow) ByteViewStream(bytes_, size_, head_, headBytes_, position_);
        return *clone ? S_OK : E_OUTOFMEMORY;
    }

  private:
    // Private, so that no one can delete the stream directly or put it on the stack; its life is
    // left to the reference count.
    ~ByteViewStream() override = default;

    // Borrowed: the stream never frees it.
    const BYTE* bytes_;
    uint64_t size_;
    BYTE head_[kMostViewHeadBytes] = {};
    size_t headBytes_;
    // May lie beyond the end after a seek; Read's loop condition copes with that.
    ULONG64 position_;
};

}  // namespace

HRESULT CreateByteViewStream(const BYTE* bytes, uint64_t size, IStream** stream, const BYTE* head,
                             size_t headBytes) {
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    // Null pointers are fine with a size of 0, so an empty view or a missing head is allowed. The
    // cap on headBytes keeps the constructor's copy inside head_.
    if ((!bytes && size != 0) || (!head && headBytes != 0) || headBytes > kMostViewHeadBytes)
        return E_INVALIDARG;
    *stream = new (std::nothrow) ByteViewStream(bytes, size, head, headBytes, 0);
    return *stream ? S_OK : E_OUTOFMEMORY;
}
