// A block of the process heap held for the engine's working memory, given back with its holder
// unless released to a caller (who then frees it with HeapFree(GetProcessHeap(), 0, ...)).
#pragma once

#include <cstddef>
#include <utility>

#include "platform/com_api.h"

class HeapBuffer {
  public:
    HeapBuffer() = default;
    ~HeapBuffer() { Free(); }
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;

    // Takes `bytes`, not zero-filled (every user writes what it reads), in place of what it
    // held; false if refused.
    bool Allocate(size_t bytes) {
        Free();
        bytes_ = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes));
        return bytes_ != nullptr;
    }
    BYTE* get() const { return bytes_; }
    BYTE* release() { return std::exchange(bytes_, nullptr); }

  private:
    void Free() {
        if (bytes_)
            HeapFree(GetProcessHeap(), 0, std::exchange(bytes_, nullptr));
    }

    BYTE* bytes_ = nullptr;
};
