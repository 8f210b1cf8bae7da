// The DIB form of a page, a MEMORYBMP item's: a bitmap without its file header (info header,
// masks, palette, pixels), or, when it begins with a file header, the bitmap file it is (some
// drivers write one). Adjusted by the bitmap paths' entry into a DIB (AdjustBitmapPage,
// bitmap_file/bitmap_file_page.h, says what is adjusted, refused and failed, and how a DIB's
// answers follow its file's).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/adjustment.h"
#include "engine/bitmap_file/bitmap_file_page.h"
#include "engine/page_answer.h"
#include "platform/com_api.h"
#include "platform/memory_stream.h"

// Adjusts the page at [page, page + size) into `destination`: a DIB into a DIB, a page that
// BeginsWithFileHeader into a bitmap file.
PageAnswer AdjustDibPage(const BYTE* page, size_t size, IStream* destination,
                         const Adjustment& adjustment);

// True when `count` bytes at `bytes` begin with a bitmap file header: the "BM" signature and,
// at 14, an info header size a DIB may have (engine/source_checks.h). A DIB's first bytes are its
// own info header's size, which "BM" never is.
bool BeginsWithFileHeader(const BYTE* bytes, size_t count);

// The bytes a MEMORYBMP page declares: a file's (DeclaredPageFileBytes) when it begins with a
// file header; otherwise a DIB's, its implied pixels' offset (DibPixelOffset) plus its rows at
// their padded stride, at most kMaxPageFileBytes; 0 when the DIB header declares nothing usable
// (an info header size no DIB has, no width or height, an unknown bit count).
ULONG64 DeclaredMemoryBitmapBytes(const BYTE* header);

// The filter's buffer for a MEMORYBMP page.
inline constexpr FileBufferRule kDibBuffer = {kPageHeaderBytes, DeclaredMemoryBitmapBytes,
                                              kMaxPageFileBytes};
