// A plain colour page that can be mapped where it lies: the pixels of a 24-bit or 32-bit
// blue-green-red uncompressed bitmap file (or DIB) in the page's bytes, with the pixel format
// and resolution the platform's decoder gives that file.
#pragma once

#include "engine/page_job.h"
#include "engine/source_checks.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"
#include "platform/gdiplus_api.h"

struct PlainColourPage {
    const BYTE* topRow = nullptr;  // the image's top row inside the buffer
    INT stride = 0;                // from one row down to the next: negative for bottom-up
    INT width = 0;
    INT rows = 0;
    Gdiplus::PixelFormat format = PixelFormatUndefined;
    double resolution = 0;  // horizontal, dots per inch
};

// S_OK with `page` filled when the job's bytes hold such a page and mapping it in place gives
// what decoding it gives; S_FALSE when the page must take the decoder route: another kind or
// header (an info header other than 40, 108 or 124 bytes; a colour space other than sRGB or
// the system's, which colour management could change), pixels that start inside the headers,
// rows that are not all in the bytes, or a page the platform's decoder answers differently for.
// Needs GDI+ started (the decoder is asked about a one-pixel file of the same header). Fails only
// for what the engine cannot get (E_OUTOFMEMORY). The job's header, view and kind are the entry's
// checked ones (its signature, kind and page cap are not checked again); the view places the
// headers and pixels in the buffer.
HRESULT FindPlainColourPage(const PageJob& job, PlainColourPage* page);

// The colour-matrix path's route for a plain page: every colour level of the buffered rows
// mapped through the matrix's level table, straight into the destination writer's blocks. No
// platform call touches a level, so the bytes are the same on every platform.
// Writes the job's region of `page` with WriteBitmapRows: the file that drawing the decoded page
// whole through the matrix and writing it with WriteLockedBitmap gives, with each blue, green and
// red level v of the page written as table[v] (BuildColourLevelTable). The fourth byte of a 32-bit
// pixel is the page's own, unchanged; pixels of the region outside the page, and the padding of
// each row, are 0. `page`'s buffer must stay unchanged until it returns. E_INVALIDARG for a
// region without rows or columns; the job's size result as WriteBitmapRows tells it.
HRESULT MapPlainColourPage(const PlainColourPage& page, const BYTE table[256], const PageJob& job);
