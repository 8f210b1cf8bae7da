// A plain colour page that can be mapped where it lies: the pixels of a 24-bit or 32-bit
// blue-green-red uncompressed bitmap file (or DIB) held whole in a buffer the engine reads in
// place (MemoryStreamBytes), with the pixel format and resolution the platform's decoder gives
// that file.
#pragma once

#include "engine/source_view.h"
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

// S_OK with `page` filled when `source` holds such a page and mapping it in place gives what
// decoding it gives; S_FALSE when the page must take the decoder route: another kind or
// header (an info header other than 40, 108 or 124 bytes; a colour space other than sRGB or
// the system's, which colour management could change), a stream whose bytes cannot be read
// in place or that shares them with `destination`, pixels that start inside the headers,
// rows that are not all in the buffer, or a page the platform's decoder answers differently
// for. Needs GDI+ started (the decoder is asked about a one-pixel file of the same header).
// Fails only for what the engine cannot get (E_OUTOFMEMORY). `header` is the info header as
// ReadSourceView read it for `view`, which places the headers and pixels in the buffer.
HRESULT FindPlainColourPage(IStream* source, IStream* destination, const SourceView& view,
                            const BITMAPINFOHEADER& header, PlainColourPage* page);
