/*
 * Gives zlib process-heap callbacks on a zeroed stream, which must be set before zlib's init call
 * reads them.
 */
#include "engine/png/zlib_heap.h"

#include <cstdint>
#include <cstring>

#include "platform/com_api.h"

namespace {

voidpf HeapZalloc(voidpf, uInt items, uInt size) {
    // Widened before multiplying: in 32 bits, 65,536 x 65,536 would wrap to 0.
    const uint64_t bytes = static_cast<uint64_t>(items) * size;
    if (bytes == 0 || bytes > SIZE_MAX)
        return Z_NULL;
    return HeapAlloc(GetProcessHeap(), 0, static_cast<size_t>(bytes));
}

void HeapZfree(voidpf, voidpf block) {
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace

void UseHeapForZlib(z_stream* stream) {
    std::memset(stream, 0, sizeof(*stream));
    stream->zalloc = HeapZalloc;
    stream->zfree = HeapZfree;
    stream->opaque = Z_NULL;
}
