// The colour-matrix path: every depth but 8 bits, decoded and drawn through GDI+ with a
// brightness and contrast colour matrix; 1-bit images are rewritten unchanged.
#pragma once

#include "engine/page_job.h"
#include "engine/source_view.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"

// Gain and offset of the colour matrix: value' = gain * value + offset, in the 0-to-1 scale.
struct ColourMatrixTerms {
    float gain;
    float offset;
};
ColourMatrixTerms ColourMatrixTermsFor(LONG brightness, LONG contrast);

// The matrix as one table for the levels of red, green and blue alike: for level v, in single
// precision with every step rounded on its own, x = v / 255 * gain + offset, clamped to 0..1,
// then x * 255 + 0.5 truncated. This is what the host platform's drawing makes of the matrix,
// level for level.
void BuildColourLevelTable(const ColourMatrixTerms& terms, BYTE table[256]);

// Decodes `source`, crops it to `region`, draws it through the colour matrix and writes the
// result (1-bit images: the decoded source, unadjusted) with WriteLockedBitmap. A plain page
// in a buffer read in place (FindPlainColourPage) is mapped from that buffer through the level
// table instead (MapPlainColourPage), with the same file but for levels within one of the
// platform's drawing, unless the adjustment's route forces the decoder.
// The kinds that reach it are the source check's (CheckSourceKind). A file the platform's decoder
// will not read is DecoderRefusal() (engine/page_refusal.h), whatever Status the decoder gives. A
// DIB source (`view`, as ReadSourceView found it) reaches the decoder behind a file header of the
// engine's own (CreateDibFileStream), and gives the file's DIB.
HRESULT AdjustColourBitmap(const PageJob& page);
