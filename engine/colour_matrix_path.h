// The colour-matrix path: every depth but 8 bits, decoded and drawn through GDI+ with a
// brightness and contrast colour matrix; 1-bit images are rewritten unchanged.
#pragma once

#include "platform/bitmap_file.h"
#include "platform/com_api.h"

// Gain and offset of the colour matrix: value' = gain * value + offset, in the 0-to-1 scale.
struct ColourMatrixTerms {
    float gain;
    float offset;
};
ColourMatrixTerms ColourMatrixTermsFor(LONG brightness, LONG contrast);

HRESULT AdjustColourBitmap(LONG brightness, LONG contrast, IStream* source, IStream* destination,
                           ULONG64* byteSize, RECT region, BITMAPINFOHEADER header);
