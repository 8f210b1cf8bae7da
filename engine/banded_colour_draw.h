// The colour-matrix path's route for a plain page: the buffered pixels themselves as the
// source bitmap, drawn through the colour matrix band by band into a bitmap of a band's
// height, each band written before the next is drawn. No decoded copy of the page and no
// drawn one: a band at a time.
#pragma once

#include <cstdint>

#include "engine/plain_colour_page.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"
#include "platform/gdiplus_api.h"

// Draws `region` of `page` through `matrix` and writes it with WriteBandedBitmap: the same
// file, byte for byte, as drawing the decoded page whole and writing it with
// WriteLockedBitmap. Pixels of the region outside the page are 0, as in a new bitmap. Needs
// GDI+ started; `page`'s buffer must stay unchanged until it returns. `bandsPerPage` as
// BandRowsFor takes it. `byteSize` as WriteBandedBitmap tells it.
HRESULT DrawPlainPageInBands(const PlainColourPage& page, const Gdiplus::ColorMatrix& matrix,
                             uint32_t bandsPerPage, IStream* destination,
                             const BITMAPINFOHEADER& header, RECT region, ULONG64* byteSize);
