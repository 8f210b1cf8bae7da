// ReservedMemory (see reserved_memory.h).
#include "platform/reserved_memory.h"

#include <utility>

namespace {

// Gives the next multiple of `step`, so with a step of 4096, 0 stays 0 and 4097 becomes 8192.
// Where adding step - 1 would wrap, the result is the largest multiple that size_t holds.
size_t RoundUp(size_t bytes, size_t step) {
    return bytes > SIZE_MAX - (step - 1) ? SIZE_MAX / step * step
                                         : (bytes + step - 1) / step * step;
}

}  // namespace

bool ReservedMemory::Reserve(size_t bytes) {
    Release();
    if (bytes == 0)
        return false;
    const size_t rounded = RoundUp(bytes, kPage);
    void* base = VirtualAlloc(nullptr, rounded, MEM_RESERVE, PAGE_NOACCESS);
    if (!base)
        return false;
    base_ = static_cast<uint8_t*>(base);
    reserved_ = rounded;
    return true;
}

bool ReservedMemory::CommitUpTo(size_t bytes) {
    if (bytes <= committed_)
        return true;
    if (bytes > reserved_)
        return false;
    size_t wanted = RoundUp(bytes, kCommitStep);
    // The reservation is a multiple of kPage, not of kCommitStep: 100000 bytes reserve 102400, and
    // a commit of 70000 rounds to 131072, then is cut to 102400.
    if (wanted > reserved_)
        wanted = reserved_;
    if (!VirtualAlloc(base_ + committed_, wanted - committed_, MEM_COMMIT, PAGE_READWRITE))
        return false;
    committed_ = wanted;
    return true;
}

void ReservedMemory::DecommitFrom(size_t bytes) {
    // Rounding up keeps the page that holds the last wanted byte: 5000 keeps 8192.
    const size_t kept = RoundUp(bytes, kPage);
    if (kept >= committed_)
        return;
    if (VirtualFree(base_ + kept, committed_ - kept, MEM_DECOMMIT))
        committed_ = kept;
}

void ReservedMemory::Release() {
    // MEM_RELEASE takes size 0 and the reservation's own base, and frees committed pages too.
    if (base_)
        VirtualFree(base_, 0, MEM_RELEASE);
    base_ = nullptr;
    reserved_ = 0;
    committed_ = 0;
}

void ReservedMemory::Swap(ReservedMemory& other) {
    std::swap(base_, other.base_);
    std::swap(reserved_, other.reserved_);
    std::swap(committed_, other.committed_);
}
