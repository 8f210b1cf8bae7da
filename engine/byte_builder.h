// A file made in memory before it is written: a heap block that grows as bytes are appended
// (doubling, so appends cost amortised constant time). An append the heap refuses returns false
// and leaves what was built; the owner then answers E_OUTOFMEMORY.
#pragma once

#include <cstddef>
#include <cstring>

#include "engine/heap_buffer.h"

class ByteBuilder {
  public:
    ByteBuilder() = default;
    ByteBuilder(const ByteBuilder&) = delete;
    ByteBuilder& operator=(const ByteBuilder&) = delete;

    // Room for at least `bytes` in all without a further allocation; false if refused.
    bool Reserve(size_t bytes) {
        if (bytes <= capacity_)
            return true;
        size_t grown = capacity_ < 4096 ? 4096 : capacity_;
        while (grown < bytes) {
            if (grown > static_cast<size_t>(-1) / 2)
                return false;
            grown *= 2;
        }
        HeapBuffer larger;
        if (!larger.Allocate(grown))
            return false;
        if (size_)
            std::memcpy(larger.get(), block_.get(), size_);
        block_ = std::move(larger);
        capacity_ = grown;
        return true;
    }

    bool Append(const void* bytes, size_t count) {
        if (count > static_cast<size_t>(-1) - size_ || !Reserve(size_ + count))
            return false;
        if (count)
            std::memcpy(block_.get() + size_, bytes, count);
        size_ += count;
        return true;
    }
    bool AppendByte(BYTE value) { return Append(&value, 1); }

    // `count` bytes at the end to fill in place, or null if refused; they count as built.
    BYTE* Extend(size_t count) {
        if (count > static_cast<size_t>(-1) - size_ || !Reserve(size_ + count))
            return nullptr;
        BYTE* at = block_.get() + size_;
        size_ += count;
        return at;
    }

    BYTE* data() { return block_.get(); }
    const BYTE* data() const { return block_.get(); }
    size_t size() const { return size_; }
    void Clear() { size_ = 0; }
    // Drops the bytes past the first `size` (none when it holds no more); the block stays.
    void Truncate(size_t size) { size_ = size < size_ ? size : size_; }

  private:
    HeapBuffer block_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
