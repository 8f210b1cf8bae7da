// How the filter stream's buffer reserves its memory: from the size the bitmap file's headers
// declare, capped by the largest page the engine takes (a header may lie).
#pragma once

#include <cstdint>

#include "engine/page_limits.h"
#include "platform/memory_stream.h"

// The file header and the fields of the info header that the size needs (width, height, bit
// count) lie in the first 54 bytes, whatever the info header's length.
constexpr size_t kPageHeaderBytes = 54;

// The largest file the buffer takes: a page of kMaxPagePixels at 4 bytes a pixel (32 bits, or
// the padding of a row of one pixel at any depth) after at most 64 KiB of headers, palette and
// gap. No page the engine admits is larger.
constexpr uint64_t kMaxPageFileBytes = 4 * kMaxPagePixels + 64 * 1024;

// The bytes the file declares: its pixels' offset plus its rows at their padded stride, the
// uncompressed size (a compressed file is no larger but for run-length's worst cases, which
// the one-copy growth takes), at most kMaxPageFileBytes; 0 when the header declares nothing
// usable (no signature, an info header shorter than 40 bytes, no width or height, an unknown
// bit count).
uint64_t DeclaredPageFileBytes(const uint8_t* header);

// True when `count` bytes at `bytes` begin with a bitmap file header: the "BM" signature and,
// at 14, an info header size a DIB may have (engine/source_view.h). A MEMORYBMP page that does
// is the file it is (some drivers write one); a DIB's first bytes are its own info header's
// size, which "BM" never is.
bool BeginsWithFileHeader(const uint8_t* bytes, size_t count);

// The bytes a MEMORYBMP page declares: a file's (DeclaredPageFileBytes) when it begins with a
// file header; otherwise a DIB's, its implied pixels' offset (DibPixelOffset) plus its rows at
// their padded stride, at most kMaxPageFileBytes; 0 when the DIB header declares nothing usable
// (an info header size no DIB has, no width or height, an unknown bit count).
uint64_t DeclaredMemoryBitmapBytes(const uint8_t* header);

// The filter stream's rules for its buffer (memory_stream.h): a bitmap file's, and a MEMORYBMP
// page's.
extern const FileBufferRule kPageBufferRule;
extern const FileBufferRule kMemoryBitmapBufferRule;
