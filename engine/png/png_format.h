// The bytes of a PNG file as the form reads and writes them: big-endian fields, chunk types,
// the signature, and a chunk's CRC (zlib's crc32 over its type and data).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com_api.h"

namespace png_format {

constexpr BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kSignatureBytes = 8;
// Length, type and CRC around a chunk's data.
constexpr size_t kChunkFrameBytes = 12;
// The largest chunk length a file may state.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;

inline uint32_t Read32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
inline uint16_t Read16(const BYTE* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline void Store32(BYTE* p, uint32_t value) {
    p[0] = static_cast<BYTE>(value >> 24);
    p[1] = static_cast<BYTE>(value >> 16);
    p[2] = static_cast<BYTE>(value >> 8);
    p[3] = static_cast<BYTE>(value);
}
inline void Store16(BYTE* p, uint16_t value) {
    p[0] = static_cast<BYTE>(value >> 8);
    p[1] = static_cast<BYTE>(value);
}

// A chunk type as the 32-bit big-endian number of its four letters.
constexpr uint32_t Type(const char (&name)[5]) {
    return static_cast<uint32_t>(static_cast<BYTE>(name[0])) << 24 |
           static_cast<uint32_t>(static_cast<BYTE>(name[1])) << 16 |
           static_cast<uint32_t>(static_cast<BYTE>(name[2])) << 8 | static_cast<BYTE>(name[3]);
}
// Bit 5 of the first byte: ancillary (lower case) rather than critical.
constexpr bool IsAncillary(uint32_t type) {
    return (type >> 24 & 0x20) != 0;
}
// Bit 5 of the fourth byte: an editor that does not know the chunk may keep it after changing
// the image data.
constexpr bool IsSafeToCopy(uint32_t type) {
    return (type & 0x20) != 0;
}

// The CRC of a chunk: over its four type bytes and its data.
uint32_t ChunkCrc(const BYTE* typeAndData, size_t bytes);

}  // namespace png_format
