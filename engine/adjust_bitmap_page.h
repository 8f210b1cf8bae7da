// The bitmap paths' entry, for the bitmap file and DIB forms: checks a bitmap file's bytes,
// adjusts brightness and contrast (and crops, for previews) and writes a new bitmap file into
// `destination`; or, in the DIB form, checks a DIB and writes the DIB of the file it would write
// for the same bitmap as a file.
#pragma once

#include <cstddef>

#include "engine/adjustment.h"
#include "engine/page_answer.h"
#include "engine/source_checks.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"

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
