// The adjustment of a decoded JPEG page where its planes lie: a grey page through the tone
// table of its mean level, a colour page through the colour level table on each of red,
// green and blue. A YCbCr page passes through RGB on the way: chroma upsampled with the
// triangle filter and converted with the JFIF equations as a careful decoder does, then
// converted back and downsampled (box filter, alternating rounding) as the encoder's own
// conversion does, one MCU row of the page at a time, in place.
#pragma once

#include "engine/jpeg/jpeg_frame.h"
#include "engine/jpeg/jpeg_planes.h"

namespace jpeg {

// The table a page goes through: the grey tone table from the planes' mean level, or the
// colour level table. The planes must hold the decoded page.
void JpegPageTable(const Frame& frame, const Planes& planes, LONG brightness, LONG contrast,
                   BYTE table[256]);

// Maps the page through `table`. E_OUTOFMEMORY if its row buffers are refused (the planes
// are then untouched).
HRESULT AdjustPlanes(const Frame& frame, Planes* planes, const BYTE table[256]);

// The conversions, one sample at a time (exposed for the tests).
void YccToRgb(int y, int cb, int cr, BYTE rgb[3]);
void RgbToYcc(int r, int g, int b, BYTE ycc[3]);

}  // namespace jpeg
