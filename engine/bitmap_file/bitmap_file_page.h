// The bitmap file form of a page: a file header, an info header, palette or masks, pixels.
// Adjusted by the engine's bitmap paths (adjust_bitmap_page.h), which say what is adjusted,
// refused and failed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/adjustment.h"
#include "engine/page_answer.h"
#include "engine/page_limits.h"
#include "platform/bitmap_format.h"
#include "platform/com_api.h"
#include "platform/memory_stream.h"

// Adjusts the bitmap file at [file, file + size) into `destination` (AdjustBitmapPage's
// answers).
PageAnswer AdjustBitmapFilePage(const BYTE* file, size_t size, IStream* destination,
                                const Adjustment& adjustment);

// Whether `head` begins with the "BM" signature.
bool LooksLikeBitmapFile(const BYTE* head, size_t size);

// The file header and the fields of the info header that the size needs (width, height, bit
// count) lie in the first 54 bytes, whatever the info header's length.
constexpr size_t kPageHeaderBytes = bitmap_format::kHeadersBytes;

// The bytes the file declares: its pixels' offset plus its rows at their padded stride, the
// uncompressed size (a compressed file is no larger but for run-length's worst cases, which
// the one-copy growth takes), at most kMaxPageFileBytes; 0 when the header declares nothing
// usable (no signature, an info header shorter than 40 bytes, no width or height, an unknown
// bit count).
ULONG64 DeclaredPageFileBytes(const BYTE* header);

// The bytes of a page whose pixels start at `start`: its rows at their padded stride after it,
// at most kMaxPageFileBytes; 0 for no width or height or an unknown bit count.
uint64_t DeclaredBytesFrom(uint64_t start, int32_t width, int32_t height, unsigned bits);

// The filter's buffer for a bitmap file: reserved from its headers' declared size.
inline constexpr FileBufferRule kBitmapFileBuffer = {kPageHeaderBytes, DeclaredPageFileBytes,
                                                     kMaxPageFileBytes};
