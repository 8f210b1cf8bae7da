// The largest page the engine and the filter take, checked before anything is allocated,
// reserved or decoded: a header may lie, and the service must not take gigabytes on its word.
#pragma once

#include <cstdint>

// 2^29 pixels (536,870,912). An A3 page at 1200 dpi (14,032 x 19,843, about 278 million
// pixels) fits with room to spare. At 32 bits a page of this size is a 2 GiB file, so every
// page admitted, at every depth, stays below the 4 GiB that a bitmap file's 32-bit size
// fields can state.
constexpr uint64_t kMaxPagePixels = uint64_t{1} << 29;

// The largest page file the filter buffers: a page of kMaxPagePixels at 4 bytes a pixel (32
// bits, or the padding of a row of one pixel at any depth) after at most 64 KiB of headers,
// palette and gap. No bitmap page the engine admits is larger.
constexpr uint64_t kMaxPageFileBytes = 4 * kMaxPagePixels + 64 * 1024;
