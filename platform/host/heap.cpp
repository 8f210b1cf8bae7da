// Host stand-ins for the process heap and the COM task allocator.
//
// Each block carries a small header holding its size, so that a free can take exactly what
// the allocation added to the live-memory count. Both consult the fault seam: an armed
// HeapAlloc / CoTaskMemAlloc answers null, as the platform does when memory runs out.
#include <cstdlib>
#include <cstring>

#include "platform/com_api.h"
#include "platform/host/fault_injection.h"

namespace {

// The header keeps the block itself aligned as malloc's own result is.
union alignas(std::max_align_t) BlockHeader {
    size_t bytes;
    unsigned char pad[alignof(std::max_align_t)];
};

// The process heap's handle: any fixed non-null value, checked on every call.
int g_processHeap;
HANDLE ProcessHeap() {
    return &g_processHeap;
}

void* TakeBlock(size_t bytes, bool zero) {
    if (bytes > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    void* raw = zero ? std::calloc(1, sizeof(BlockHeader) + bytes)
                     : std::malloc(sizeof(BlockHeader) + bytes);
    if (!raw)
        return nullptr;
    auto* header = static_cast<BlockHeader*>(raw);
    header->bytes = bytes;
    host_faults::AccountAllocation(static_cast<std::ptrdiff_t>(bytes));
    return header + 1;
}

void GiveBlock(void* memory) {
    auto* header = static_cast<BlockHeader*>(memory) - 1;
    host_faults::AccountAllocation(-static_cast<std::ptrdiff_t>(header->bytes));
    std::free(header);
}

}  // namespace

extern "C" {

HANDLE GetProcessHeap() {
    return ProcessHeap();
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (heap != ProcessHeap())
        return nullptr;
    if (host_faults::ShouldFail(host_faults::Kind::HeapAlloc))
        return nullptr;
    return TakeBlock(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
}

BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory) {
    if (heap != ProcessHeap())
        return FALSE;
    if (memory)
        GiveBlock(memory);
    return TRUE;
}

LPVOID CoTaskMemAlloc(SIZE_T bytes) {
    if (host_faults::ShouldFail(host_faults::Kind::CoTaskMemAlloc))
        return nullptr;
    return TakeBlock(bytes, false);
}

void CoTaskMemFree(LPVOID memory) {
    if (memory)
        GiveBlock(memory);
}

}  // extern "C"
