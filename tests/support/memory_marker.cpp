/*
 * Fills heap blocks with a known pattern and frees them, builds images out of the same pattern,
 * and searches an output for it.
 */
#include "tests/support/memory_marker.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/com_api.h"
#include "tests/support/hostile_bitmaps.h"

namespace memory_marker {

std::vector<uint8_t> MarkerBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = kMarker[i % sizeof(kMarker)];
    return bytes;
}

void SpreadMarker() {
    // Seven sizes, each four times the last: 4 KiB, 16 KiB and so on to 16 MiB, as 64 MiB would
    // pass the limit.
    for (size_t bytes = 4096; bytes <= (size_t{32} << 20); bytes *= 4) {
        const std::vector<uint8_t> fill = MarkerBytes(bytes);
        // A block that cannot be had is skipped; the other sizes still get their marker.
        if (void* block = HeapAlloc(GetProcessHeap(), 0, bytes)) {
            std::memcpy(block, fill.data(), bytes);
            HeapFree(GetProcessHeap(), 0, block);
        }
        // Freed at the end of each pass, before the next size is allocated.
        std::unique_ptr<uint8_t[]> cxx(new (std::nothrow) uint8_t[bytes]);
        if (cxx)
            std::memcpy(cxx.get(), fill.data(), bytes);
    }
}

std::vector<uint8_t> MarkerImage(int bits, int32_t width, int32_t height) {
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    const uint32_t palette = bits == 8 ? 256 : 0;
    // The marker runs on through row padding without starting again at each row.
    return hostile_bitmaps::File(width, height, bits, 0, palette,
                                 MarkerBytes(stride * static_cast<size_t>(height)));
}

// Only all eight bytes in sequence count; a piece of the marker does not.
bool HoldsMarker(const std::vector<uint8_t>& bytes) {
    return std::search(bytes.begin(), bytes.end(), std::begin(kMarker), std::end(kMarker)) !=
           bytes.end();
}

}  // namespace memory_marker
