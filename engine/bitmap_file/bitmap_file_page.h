// The bitmap file form of a page: a file header, an info header, palette or masks, pixels; and
// the bitmap paths' entry, which the DIB form shares: checks a bitmap file's (or a DIB's)
// bytes, adjusts brightness and contrast (and crops, for previews) and writes a new bitmap file
// (or the DIB of the file it would write) into the destination.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/adjustment.h"
#include "engine/page_answer.h"
#include "engine/page_limits.h"
#include "engine/source_checks.h"
#include "platform/bitmap_file.h"
#include "platform/bitmap_format.h"
#include "platform/com_api.h"
#include "platform/memory_stream.h"

// What became of the page at [page, page + size) in `form` (engine/page_answer.h). Adjusted,
// with the file's size. Refused, with the check's name and code, by a named check that runs
// before the destination is touched: the bytes must be a bitmap file (or, in the DIB form, a
// DIB: ReadSourceView) of a kind the engine adjusts (CheckSourceKind), within the page cap and
// with its declared pixel data arrived (CheckSourceExtent); the platform's decoder may refuse
// the file, its decoded size must be the header's, and the writers refuse a pixel format no
// bitmap file holds and a file of 4 GiB or more before their first write
// (engine/page_refusal.h names each). Failed, with the HRESULT and the bytes that reached the
// destination (as TellFileSize, engine/destination_writer.h, counts them; a Write that stores
// less than asked is STG_E_MEDIUMFULL), for everything else: a stream call of the destination,
// an allocation, a GDI+ call other than the decode, whatever its HRESULT. A DIB gets the answers
// the file holding it would get, but for a biSize no DIB has (refused, ERROR_INVALID_DATA), and
// its output is that file's output without its first 14 bytes, the count told its size.
// `adjustment` holds the settings, the crop (the whole page by default) and the route options
// (adjustment.h). 8-bit images take the grey tone path, every other depth the colour-matrix
// path. The bytes stay unchanged until it returns.
PageAnswer AdjustBitmapPage(const BYTE* page, size_t size, SourceForm form, IStream* destination,
                            const Adjustment& adjustment);

// The region to produce from an info header and a crop: with both crop extents non-zero, the
// crop's left and top with its width and height limited to the image's (offsets not counted,
// so the region may reach past the image); otherwise the whole image at 0, 0. E_INVALIDARG for
// a negative crop extent or a region whose edges overflow 32 bits.
HRESULT ComputeRegion(const BITMAPINFOHEADER& header, const Crop& crop, RECT* region);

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
