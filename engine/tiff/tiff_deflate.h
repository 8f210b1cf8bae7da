// Deflate strips and tiles (compression 8 and 32946), through zlib with its allocations from
// the process heap (engine/png/zlib_heap.h).
#pragma once

#include <cstddef>

#include "engine/byte_builder.h"
#include "engine/tiff/tiff_verdict.h"
#include "platform/com_api.h"

// Inflates exactly `outBytes`: a stream that would give more is refused, and so is one that
// ends short of them; bytes after the stream's end are ignored. E_OUTOFMEMORY if zlib's
// allocations are refused.
TiffVerdict InflateChunk(const BYTE* in, size_t inBytes, BYTE* out, size_t outBytes);
// Appends `bytes` of `in` deflated as one zlib stream, at zlib's default level (the level
// TIFF writers use by default). False if an allocation is refused.
bool DeflateChunk(const BYTE* in, size_t bytes, ByteBuilder& out);
