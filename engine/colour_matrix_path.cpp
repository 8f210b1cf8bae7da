#include "engine/colour_matrix_path.h"

// Placeholder until the colour-matrix path lands: other depths are not handled yet.
ColourMatrixTerms ColourMatrixTermsFor(LONG, LONG) { return {1.0f, 0.00001f}; }

HRESULT AdjustColourBitmap(LONG, LONG, IStream*, IStream*, ULONG64*, RECT, BITMAPINFOHEADER) {
    return E_NOTIMPL;
}
