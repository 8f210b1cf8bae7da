// The locked-pixel writer: the last step of the colour-matrix path, which writes a GDI+
// bitmap into a stream as a complete bottom-up bitmap file.
#pragma once

#include "platform/bitmap_file.h"
#include "platform/com_api.h"
#include "platform/gdiplus_api.h"

// Locks the whole bitmap for reading in `pixelFormat` and writes, from position 0 of
// `destination`: file header, `header` rewritten for `region` (W = right - left,
// H = bottom - top), the three colour masks when `header` declares BI_BITFIELDS at 16 or 32
// bits, 4 x biClrUsed palette bytes (black and white for 1 bit, zero beyond), and the rows,
// bottom row first.
//
// Returns E_INVALIDARG for a null bitmap or destination or a biClrUsed above 256 (nothing
// written, `byteSize` untouched); the lock's mapped Status when it fails (nothing written,
// `byteSize` 0); else the first failing stream call's HRESULT or that of the last call.
// `byteSize` (may be null) receives the file's computed size whenever the lock succeeded.
// A 1-bit bitmap whose region is not the whole image at (0, 0) is written cropped to the
// region, bit for bit, with pixels outside the image 0.
HRESULT WriteLockedBitmap(Gdiplus::Bitmap* bitmap, IStream* destination, BITMAPINFOHEADER header,
                          RECT region, Gdiplus::PixelFormat pixelFormat,
                          double horizontalResolution, ULONG64* byteSize);

// Pels per metre for dots per inch, to the nearest whole number (0 for what no 32-bit value
// holds).
LONG PelsPerMetreFor(double dotsPerInch);
