#include "engine/png/png_format.h"

#include <zlib.h>

namespace png_format {

uint32_t ChunkCrc(const BYTE* typeAndData, size_t bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // crc32 takes at most a uInt at a time.
    while (bytes) {
        const uInt piece = bytes > 0x40000000u ? 0x40000000u : static_cast<uInt>(bytes);
        crc = crc32(crc, typeAndData, piece);
        typeAndData += piece;
        bytes -= piece;
    }
    return static_cast<uint32_t>(crc);
}

}  // namespace png_format
