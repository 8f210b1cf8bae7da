// The project's growable memory stream (see memory_stream.h).
//
// The bytes live in one block (`Block`) that the stream and all of its clones share; the block
// counts its own references and goes with the last one. Each stream object has its own seek
// position. On the heap, capacity grows by doubling, so writing N bytes in small pieces costs
// O(N); SetSize makes it exactly the size asked for (grown or trimmed). A file buffer moves
// into reserved address space once its header has arrived, and from then on commits pages as
// it grows, in place.
//
// Nothing here throws: objects come from new (std::nothrow), bytes from malloc/realloc or
// from the reservation.
#include "platform/memory_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "platform/in_place_stream_calls.h"
#include "platform/memory_stream_faults.h"
#include "platform/ref_counted.h"
#include "platform/reserved_memory.h"
#include "platform/stream_seek.h"

namespace {

// The largest byte count (and so stream size or position) we accept: anything larger cannot
// be one allocation, and refusing it up front keeps every size_t sum below from wrapping.
constexpr ULONG64 kMaxBytes = static_cast<ULONG64>(std::numeric_limits<std::ptrdiff_t>::max());
constexpr size_t kMinCapacity = 4096;
// CopyTo moves bytes through a buffer of its own: the target may be a clone of this stream,
// whose Write can move the shared block while we read from it.
constexpr size_t kCopyChunk = 64 * 1024;

using memory_stream_faults::Account;
using memory_stream_faults::AllocationRefused;
using memory_stream_faults::Call;
using memory_stream_faults::InjectedFailure;

// The shared bytes: [0, size) is the stream's content, [size, capacity) is spare. They live on
// the heap, or, for a file buffer whose header has arrived, in a reservation.
class Block {
  public:
    static Block* Create() {
        if (AllocationRefused())
            return nullptr;
        Block* block = new (std::nothrow) Block;
        if (block)
            Account(sizeof(Block));
        return block;
    }

    void AddRef() { InterlockedIncrement(&refs_); }
    void Release() {
        if (InterlockedDecrement(&refs_) == 0)
            delete this;
    }

    // Makes an empty block a file buffer (see FileBufferRule).
    void FollowRule(const FileBufferRule* rule) { rule_ = rule; }

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    // The largest size this block may reach.
    ULONG64 limit() const { return rule_ ? rule_->limit : kMaxBytes; }

    // A file buffer whose content is to reach `end` bytes, `pending` (`count` bytes at
    // `at`) about to be written: once the header is complete, the content moves into the
    // reservation the header asks for (a copy of at most the header's bytes, as the writes
    // before it were smaller). False, with nothing changed, when it cannot be had.
    bool PrepareFor(size_t end, const void* pending = nullptr, size_t at = 0, size_t count = 0) {
        if (!rule_ || region_.data() || end < rule_->headerBytes)
            return true;
        ULONG64 wanted = 0;
        {
            uint8_t header[kMostFileHeaderBytes] = {};
            const size_t held = size_ < rule_->headerBytes ? size_ : rule_->headerBytes;
            if (held != 0)
                std::memcpy(header, data_, held);
            if (pending && at < rule_->headerBytes) {
                const size_t span =
                    rule_->headerBytes - at < count ? rule_->headerBytes - at : count;
                std::memcpy(header + at, pending, span);
            }
            wanted = rule_->reservation(header);
        }
        if (wanted == 0 || wanted > rule_->limit)
            wanted = rule_->limit;  // the header tells nothing usable: the largest file
        if (wanted < end)
            wanted = end;
        return MoveInto(static_cast<size_t>(wanted), end);
    }

    // Makes the content `newSize` bytes long: new bytes are zero. Writes grow the memory
    // geometrically on the heap, page by page in a reservation; with `exact` (SetSize: the
    // caller says how large the stream is to be) the memory becomes exactly `newSize` bytes,
    // grown or trimmed, so that no spare capacity stays beside a large stream. False, with
    // nothing changed, when the memory cannot be had; a trim that cannot be had keeps the
    // larger block. `newSize` must not exceed limit().
    bool Resize(size_t newSize, bool exact = false) {
        if (region_.data())
            return ResizeReserved(newSize, exact);
        if (exact && newSize != capacity_) {
            if (!SetCapacity(newSize) && newSize > capacity_)
                return false;
        } else if (newSize > capacity_ && !Reserve(newSize)) {
            return false;
        }
        if (newSize > size_)
            std::memset(data_ + size_, 0, newSize - size_);
        size_ = newSize;
        return true;
    }

  private:
    Block() = default;
    ~Block() {
        if (!region_.data())
            std::free(data_);
        Account(-static_cast<std::ptrdiff_t>((region_.data() ? 0 : capacity_) + sizeof(Block)));
    }

    // Moves the content into a new reservation of `bytes`, committed up to `end`: once when
    // the header has arrived, once more when a write goes past the reservation it asked for.
    bool MoveInto(size_t bytes, size_t end) {
        ReservedMemory moved;
        if (!moved.Reserve(bytes) || !moved.CommitUpTo(end))
            return false;
        if (size_ != 0)
            std::memcpy(moved.data(), data_, size_);
        if (!region_.data()) {
            std::free(data_);
            Account(-static_cast<std::ptrdiff_t>(capacity_));
        }
        region_.Swap(moved);
        data_ = region_.data();
        capacity_ = region_.committed();
        return true;
    }

    bool ResizeReserved(size_t newSize, bool exact) {
        const size_t committedBefore = region_.committed();
        if (newSize > region_.reserved()) {
            // The header lied small: one copy into a reservation of the largest file.
            if (region_.reserved() >= rule_->limit || !MoveInto(rule_->limit, newSize))
                return false;
        } else if (!region_.CommitUpTo(newSize)) {
            return false;
        }
        // Pages committed now read as zero; only the ones held before may hold old bytes.
        if (newSize > size_ && size_ < committedBefore) {
            const size_t dirtyEnd = newSize < committedBefore ? newSize : committedBefore;
            std::memset(data_ + size_, 0, dirtyEnd - size_);
        }
        if (exact)
            region_.DecommitFrom(newSize);  // nothing spare beside a stream sized on purpose
        size_ = newSize;
        capacity_ = region_.committed();
        return true;
    }

    // Exactly `bytes` of memory. Growth may be refused by the seam; a trim asks nothing of it.
    bool SetCapacity(size_t bytes) {
        if (bytes > capacity_ && AllocationRefused())
            return false;
        if (bytes == 0) {
            std::free(data_);
            data_ = nullptr;
        } else {
            void* moved = std::realloc(data_, bytes);
            if (!moved)
                return false;
            data_ = static_cast<uint8_t*>(moved);
        }
        Account(static_cast<std::ptrdiff_t>(bytes) - static_cast<std::ptrdiff_t>(capacity_));
        capacity_ = bytes;
        return true;
    }

    bool Reserve(size_t needed) {
        if (AllocationRefused())
            return false;
        size_t wanted = capacity_ < kMinCapacity ? kMinCapacity : capacity_;
        while (wanted < needed && wanted <= kMaxBytes / 2)
            wanted *= 2;
        if (wanted < needed)
            wanted = needed;
        void* grown = std::realloc(data_, wanted);
        if (!grown && wanted > needed) {  // doubling was too much: try the bare need
            wanted = needed;
            grown = std::realloc(data_, wanted);
        }
        if (!grown)
            return false;
        Account(static_cast<std::ptrdiff_t>(wanted - capacity_));
        data_ = static_cast<uint8_t*>(grown);
        capacity_ = wanted;
        return true;
    }

    LONG volatile refs_ = 1;
    const FileBufferRule* rule_ = nullptr;
    ReservedMemory region_;  // empty while the bytes are on the heap
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

class MemoryStream final : public InPlaceStreamCalls<RefCounted<IStream, IStreamBytes>> {
  public:
    // Takes over one reference on `block`.
    MemoryStream(Block* block, ULONG64 position) : block_(block), position_(position) {
        Account(sizeof(MemoryStream));
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv && IsEqualIID(riid, IID_IStreamBytes))
            return AnswerQueryInterface(static_cast<IStreamBytes*>(this), riid, ppv,
                                        {&IID_IStreamBytes});
        return AnswerQueryInterface(static_cast<IStream*>(this), riid, ppv,
                                    {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream});
    }
    // IStreamBytes
    HRESULT STDMETHODCALLTYPE Bytes(const BYTE** bytes, uint64_t* size) override {
        if (!bytes || !size)
            return E_INVALIDARG;
        *size = block_->size();
        *bytes = *size != 0 ? block_->data() : nullptr;
        return S_OK;
    }
    // ISequentialStream
    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead)
            *pcbRead = 0;
        HRESULT hr = S_OK;
        if (InjectedFailure(Call::Read, &hr))
            return hr;
        if (!pv && cb != 0)
            return STG_E_INVALIDPOINTER;
        const size_t size = block_->size();
        ULONG count = 0;
        if (position_ < size) {
            const ULONG64 available = size - position_;
            count = available < cb ? static_cast<ULONG>(available) : cb;
            std::memcpy(pv, block_->data() + position_, count);
            position_ += count;
        }
        if (pcbRead)
            *pcbRead = count;
        return S_OK;  // a short read at the end is still a success, as the platform's
    }

    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten)
            *pcbWritten = 0;
        HRESULT hr = S_OK;
        if (InjectedFailure(Call::Write, &hr))
            return hr;
        if (!pv && cb != 0)
            return STG_E_INVALIDPOINTER;
        if (cb == 0)
            return S_OK;
        if (cb > block_->limit() || position_ > block_->limit() - cb)
            return STG_E_MEDIUMFULL;
        const size_t end = static_cast<size_t>(position_ + cb);
        if (!block_->PrepareFor(end, pv, static_cast<size_t>(position_), cb))
            return STG_E_MEDIUMFULL;
        if (end > block_->size() && !block_->Resize(end))
            return STG_E_MEDIUMFULL;
        std::memcpy(block_->data() + position_, pv, cb);
        position_ = end;
        if (pcbWritten)
            *pcbWritten = cb;
        return S_OK;
    }

    // IStream
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* newPosition) override {
        HRESULT hr = S_OK;
        if (InjectedFailure(Call::Seek, &hr))
            return hr;
        hr = SeekTarget(origin, move.QuadPart, position_, block_->size(), block_->limit(),
                        STG_E_MEDIUMFULL, &position_);
        if (FAILED(hr))
            return hr;
        if (newPosition)
            newPosition->QuadPart = position_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override {
        HRESULT hr = S_OK;
        if (InjectedFailure(Call::Other, &hr))
            return hr;
        if (newSize.QuadPart > block_->limit())
            return STG_E_MEDIUMFULL;
        const size_t bytes = static_cast<size_t>(newSize.QuadPart);
        return block_->PrepareFor(bytes) && block_->Resize(bytes, true) ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                     ULARGE_INTEGER* pcbWritten) override {
        if (pcbRead)
            pcbRead->QuadPart = 0;
        if (pcbWritten)
            pcbWritten->QuadPart = 0;
        HRESULT hr = S_OK;
        if (InjectedFailure(Call::Other, &hr))
            return hr;
        if (!target)
            return STG_E_INVALIDPOINTER;

        ULONG64 remaining = cb.QuadPart;
        ULONG64 totalRead = 0;
        ULONG64 totalWritten = 0;
        std::unique_ptr<uint8_t[]> chunk;
        while (remaining > 0 && position_ < block_->size()) {
            if (!chunk) {
                chunk.reset(new (std::nothrow) uint8_t[kCopyChunk]);
                if (!chunk) {
                    hr = E_OUTOFMEMORY;
                    break;
                }
            }
            const ULONG64 available = block_->size() - position_;
            ULONG64 count = remaining < available ? remaining : available;
            if (count > kCopyChunk)
                count = kCopyChunk;
            std::memcpy(chunk.get(), block_->data() + position_, static_cast<size_t>(count));
            position_ += count;
            totalRead += count;
            remaining -= count;
            ULONG written = 0;
            hr = target->Write(chunk.get(), static_cast<ULONG>(count), &written);
            totalWritten += written;
            if (FAILED(hr))
                break;
            // A target that took less than it was given ends the copy: going on would write
            // the next chunk where the missing bytes belong.
            if (written < count) {
                hr = STG_E_MEDIUMFULL;
                break;
            }
        }
        if (pcbRead)
            pcbRead->QuadPart = totalRead;
        if (pcbWritten)
            pcbWritten->QuadPart = totalWritten;
        return FAILED(hr) ? hr : S_OK;
    }

    // Commit, Revert and the region locks: InPlaceStreamCalls (changes are made in place).

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        HRESULT hr = S_OK;
        if (InjectedFailure(Call::Other, &hr))
            return hr;
        if (!stat)
            return STG_E_INVALIDPOINTER;
        std::memset(stat, 0, sizeof(*stat));
        stat->pwcsName = nullptr;  // a memory stream has no name, whatever the flag asks
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = block_->size();
        stat->grfMode = STGM_READWRITE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
        if (!clone)
            return E_POINTER;
        *clone = nullptr;
        HRESULT hr = S_OK;
        if (InjectedFailure(Call::Other, &hr))
            return hr;
        block_->AddRef();
        MemoryStream* copy = new (std::nothrow) MemoryStream(block_, position_);
        if (!copy) {
            block_->Release();
            return E_OUTOFMEMORY;
        }
        *clone = copy;
        return S_OK;
    }

    // A stream just made, not yet shared: its block becomes a file buffer.
    void FollowRule(const FileBufferRule* rule) { block_->FollowRule(rule); }

  private:
    ~MemoryStream() override {
        block_->Release();
        Account(-static_cast<std::ptrdiff_t>(sizeof(MemoryStream)));
    }

    Block* block_;
    ULONG64 position_;
};

}  // namespace

extern "C" const IID IID_IStreamBytes = {
    0x933AB7B9, 0xFA3B, 0x4239, {0xB2, 0x39, 0x58, 0xB7, 0xFA, 0x3E, 0x04, 0x82}};

HRESULT MemoryStreamBytes(IStream* stream, const BYTE** bytes, uint64_t* size) {
    if (!bytes || !size)
        return E_INVALIDARG;
    *bytes = nullptr;
    *size = 0;
    if (!stream)
        return E_INVALIDARG;
    IStreamBytes* view = nullptr;
    HRESULT hr = stream->QueryInterface(IID_IStreamBytes, reinterpret_cast<void**>(&view));
    if (FAILED(hr) || !view)
        return E_NOINTERFACE;
    hr = view->Bytes(bytes, size);
    view->Release();  // the stream itself still holds the block for the caller
    if (FAILED(hr)) {
        *bytes = nullptr;
        *size = 0;
    }
    return hr;
}

HRESULT CreateMemoryStream(IStream** stream) {
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    Block* block = Block::Create();
    if (!block)
        return E_OUTOFMEMORY;
    MemoryStream* created = new (std::nothrow) MemoryStream(block, 0);
    if (!created) {
        block->Release();
        return E_OUTOFMEMORY;
    }
    *stream = created;
    return S_OK;
}

HRESULT CreateFileBufferStream(const FileBufferRule* rule, IStream** stream) {
    if (stream)
        *stream = nullptr;
    if (!rule || !rule->reservation || rule->headerBytes > kMostFileHeaderBytes ||
        rule->limit == 0 || rule->limit > kMaxBytes)
        return E_INVALIDARG;
    const HRESULT hr = CreateMemoryStream(stream);
    if (FAILED(hr))
        return hr;
    static_cast<MemoryStream*>(*stream)->FollowRule(rule);
    return S_OK;
}
