// The grey tone path: 8-bit images through a 256-entry tone table built from the mean grey
// level, written as a top-down 8-bit file with an identity grey palette. Its entry
// (AdjustGreyBitmap) and what it is made of, which the tests' buffer form shares: the region's
// check, the tone table built from the checked page, the region mapped row by row into the
// destination writer, and the headers of the written file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/adjustment.h"
#include "engine/destination_writer.h"
#include "engine/page_job.h"
#include "engine/page_refusal.h"
#include "engine/source_checks.h"
#include "platform/bitmap_format.h"

// Refuses a region the grey path cannot produce: E_INVALIDARG for a negative width or height,
// or one whose edges or buffer size overflow 32 bits. `width` and `height` receive
// right - left and bottom - top.
HRESULT CheckGreyRegion(RECT region, LONG* width, LONG* height);

// What the map needs once the region is checked and the tone table built.
struct GreySource {
    RECT region;
    LONG width;                    // right - left of the region
    LONG height;                   // bottom - top
    const BYTE* pixels = nullptr;  // the page's first stored row; null when none arrived
    uint64_t arrived = 0;          // bytes of pixel data the page holds from there
    GreySourceLayout layout;
    BYTE table[256];
    std::unique_ptr<uint16_t[]> pairs;  // the two-level table, for large regions
};

// `page`'s region checked (`grey->width` and `grey->height` from it), then the tone table built
// from the mean of the whole image, read where the page's view and layout (checked by the entry)
// place the pixels. E_INVALIDARG for a bad region.
HRESULT PrepareGreySource(const PageJob& page, GreySource* grey);

// Maps the region through the tone table into `out`'s blocks, in the order the file holds its
// rows: displayed row top first, each of D = RowBytes(W, 8) bytes, whose column j is the
// source's column left + j and 0 outside the source (the padding too); a pixel the page lacks is
// mapped as level 0. Only the stored rows the region shows are read. The writer's HRESULT.
HRESULT MapGreyRegion(const GreySource& grey, DestinationWriter& out);

// Writes the file of a W x H region (CheckGreyRegion accepted it) from position 0 of
// `destination`: its headers (a 40-byte info header, one plane, 8 uncompressed bits, top row
// first; resolution and biClrImportant are `source`'s), the identity grey palette and the
// rows, through the destination writer's blocks; in `form` (a DIB: the file without its file
// header). HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) for a file of 4 GiB or more, nothing
// written (noted in `refusal`, when given); else the first failure's HRESULT. `byteSize` is told as
// TellFileSize (engine/destination_writer.h) says.
HRESULT WriteGreyFile(IStream* destination, LONG width, LONG height, const BITMAPINFOHEADER& source,
                      RowSource& rows, ULONG64* byteSize, SourceForm form,
                      RefusalNote* refusal = nullptr);

// The grey path for `page`: the tone table from the mean of the whole image, then the region's
// rows (displayed top row first, 0 outside the source) mapped into the destination writer's
// blocks, no page-sized buffer. E_INVALIDARG for a null destination or byte size or a region the
// path cannot produce; E_OUTOFMEMORY; else the first failing Write's. The size is told by the
// writer's rule (TellFileSize).
HRESULT AdjustGreyBitmap(const PageJob& page);
