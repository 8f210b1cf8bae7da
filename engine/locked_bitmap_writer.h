// The locked-pixel writer: the last step of the colour-matrix path, which writes a GDI+
// bitmap into a stream as a complete bottom-up bitmap file.
#pragma once

#include <cstddef>

#include "engine/destination_writer.h"
#include "engine/output_page.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"
#include "platform/gdiplus_api.h"

// Locks the whole bitmap for reading in the output's pixel format (`pixelFormat` below) and
// writes, where the image begins in its `destination`, a file that describes the locked pixels:
// file header; a 40-byte info header with one plane, W = right - left, H = bottom - top, bottom-up,
// and the locked format's depth and compression (BI_BITFIELDS and its three masks for 5-6-5, and
// for 5-5-5 and 32 bits where `header` declared bit fields at that depth; BI_RGB otherwise); for
// indexed formats the bitmap's own palette (black to white where the platform holds none),
// biClrUsed its count; then the rows, bottom row first, each the file's row size, found with the
// lock's stride whatever its sign (a bitmap over caller memory may lock with a negative one). All
// of it goes out through the destination writer's 64 KiB blocks. Of `header` only the resolution (1
// bit; more bits take the output's resolution) and biClrImportant (0 when beyond the palette) are
// kept.
//
// Returns E_INVALIDARG for a null bitmap or destination. Nothing is written, and `byteSize`
// (may be null) is left as the caller had it, when a palette query or the lock fails (its
// mapped Status; E_INVALIDARG for a palette of more than 256 entries, asked only of indexed
// formats), for a locked format no bitmap file holds (ERROR_INVALID_PIXEL_FORMAT), for a
// bitmap of more than 1 bit whose size is not the region's (E_INVALIDARG), and for a file of
// 4 GiB or more (ERROR_FILE_TOO_LARGE: a bitmap file's size fields are 32 bits). Otherwise
// the result is the first failing stream call's HRESULT (a Write that stores less than asked
// is STG_E_MEDIUMFULL) or S_OK, and `byteSize` is told as TellFileSize
// (engine/destination_writer.h) says. A 1-bit bitmap whose region is not the whole
// image at (0, 0) is written cropped to the region, bit for bit, with pixels outside the
// image 0. In the DIB `form` the destination receives the file without its file header, and
// the size told is the DIB's (DestinationWriter).
HRESULT WriteLockedBitmap(Gdiplus::Bitmap* bitmap, const OutputPage& output);

// The size of the file WriteLockedBitmap writes for pixels locked as `data` in `pixelFormat`
// with `colours` palette entries, worked out as the writer does before its first write: S_OK
// with `*fileBytes`, or the writer's refusal (ERROR_FILE_TOO_LARGE at 4 GiB or more,
// E_INVALIDARG, ERROR_INVALID_PIXEL_FORMAT). Only the sizes and stride of `data` are read.
HRESULT LockedBitmapFileSize(const BITMAPINFOHEADER& header, RECT region,
                             Gdiplus::PixelFormat pixelFormat, DWORD colours,
                             const Gdiplus::BitmapData& data, ULONG64* fileBytes);

// What WriteBitmapRows asks for: every row of the file, bottom row first, each `rowBytes`
// bytes (the row's pixels and its padding), put into `out` (Put, or Reserve and Commit). The
// first failure's HRESULT; S_OK once all are put.
class FileRows {
  public:
    virtual HRESULT PutRows(DestinationWriter& out, size_t rowBytes) = 0;

  protected:
    ~FileRows() = default;
};

// Writes, where the image begins in the output's `destination`, the same file as
// WriteLockedBitmap would for a
// bitmap of the whole region in `pixelFormat` (a format of more than 8 bits), with the rows
// given by `rows`: the headers once, then the rows as `rows` puts them. Nothing but the
// writer's block is held.
//
// E_INVALIDARG for a null destination or source, a region without rows or columns, or an
// indexed or unknown format (ERROR_INVALID_PIXEL_FORMAT); `byteSize` is then left as it was.
// Once writing began, a failure (the rows' or a stream call's) ends it and leaves only the
// start of the file; `byteSize` (may be null) is told as TellFileSize
// (engine/destination_writer.h) says. `form` as WriteLockedBitmap takes it.
HRESULT WriteBitmapRows(const OutputPage& output, FileRows* rows);

// Pels per metre for dots per inch, to the nearest whole number (0 for what no 32-bit value
// holds).
LONG PelsPerMetreFor(double dotsPerInch);
