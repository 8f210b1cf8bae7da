// The bitmap file a writer of the engine writes, planned before its first write: the file's
// description of a pixel format (depth, compression, masks), its headers, palette and sizes,
// and the file of rows a row source gives (WriteBitmapRows).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/destination_writer.h"
#include "engine/page_job.h"
#include "engine/page_refusal.h"
#include "platform/bitmap_file.h"
#include "platform/bitmap_format.h"
#include "platform/com_api.h"
#include "platform/gdiplus_api.h"

constexpr DWORD kMostPaletteEntries = 256;

// What pixels locked in one GDI+ format are, in a bitmap file's terms.
struct FileFormat {
    WORD bits = 0;
    DWORD compression = BI_RGB;
    DWORD masks[3] = {};  // red, green, blue; written after the info header for BI_BITFIELDS
    bool indexed = false;
};

// The file's description of pixels locked in `format`, or false for a format no bitmap file
// holds. 5-6-5 needs its masks. 5-5-5 and 32-bit x-r-g-b read the same with BI_RGB as with
// their masks: they keep BI_BITFIELDS where the source declared it at the same depth, so that
// a source whose format the platform kept keeps its compression, and take BI_RGB otherwise. Any
// other compression of the source (run lengths included) is never carried over.
bool DescribeLockedFormat(Gdiplus::PixelFormat format, const BITMAPINFOHEADER& source,
                          FileFormat* out);

// Everything that a file of the locked pixels needs, worked out before the first write.
struct FilePlan {
    bitmap_format::FileSize size{};
    DWORD pixelOffset = 0;
    BITMAPINFOHEADER info{};
    FileFormat format;
    RGBQUAD palette[kMostPaletteEntries] = {};
    // The cropped 1-bit layout: W bits per row, `rows` rows of `rowBytes`.
    bool cropOneBit = false;
    RECT region{};
    LONG rows = 0;
    size_t rowBytes = 0;
};

// The headers and row layout of the file for `data`, locked in `plan->format` with `colours`
// palette entries (`plan->palette`): E_INVALIDARG for a bitmap of more than 1 bit whose size is
// not the region's; ERROR_FILE_TOO_LARGE (noted in `refusal`) for a file of 4 GiB or more.
HRESULT PlanFile(const BITMAPINFOHEADER& header, RECT region, double resolution, DWORD colours,
                 const Gdiplus::BitmapData& data, FilePlan* plan, RefusalNote* refusal);

// Begins `out` for a file of `size.fileBytes` (DestinationWriter::Begin) and puts the file
// header, its pixels at `pixelOffset`, and `info`. What follows (masks, palette, rows) is the
// caller's. S_OK or the first failure's HRESULT.
HRESULT BeginBitmapFile(DestinationWriter& out, const bitmap_format::FileSize& size,
                        DWORD pixelOffset, const BITMAPINFOHEADER& info);

// Begins `out` for the planned file and puts its file header, info header, masks and palette.
HRESULT BeginPlannedFile(DestinationWriter& out, const FilePlan& plan);

// Bytes of one row of a bitmap file: W pixels of `bits`, padded to 4 bytes.
size_t FileRowBytes(uint64_t width, WORD bits);

// Writes, where the image begins in the output's `destination`, the same file as
// WriteLockedBitmap would for a bitmap of the whole region in `pixelFormat` (a format of more
// than 8 bits), with the rows given by `rows` (bottom row first): the headers once, then the
// rows as `rows` puts them. Nothing but the writer's block is held. E_INVALIDARG for a null
// destination or source, a region without rows or columns; ERROR_INVALID_PIXEL_FORMAT for an
// indexed or unknown format; then as WriteLockedBitmap.
HRESULT WriteBitmapRows(const OutputPage& output, RowSource* rows);

// Pels per metre for dots per inch, to the nearest whole number (0 for what no 32-bit value
// holds).
LONG PelsPerMetreFor(double dotsPerInch);
