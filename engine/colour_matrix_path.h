// The colour-matrix path: every depth but 8 bits, decoded and drawn through GDI+ with a
// brightness and contrast colour matrix; 1-bit images are rewritten unchanged.
#pragma once

#include <cstdint>

#include "engine/gdiplus_holders.h"
#include "engine/page_job.h"
#include "engine/page_refusal.h"
#include "engine/source_checks.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"
#include "platform/gdiplus_api.h"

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
// DIB reaches the decoder behind a file header of the engine's own (CreateDecoderInput), and
// gives the file's DIB.
HRESULT AdjustColourBitmap(const PageJob& page);

// The bitmap file the platform's decoder reads for the page `view` holds, a read-only stream over
// its bytes where they lie (CreateByteViewStream): a file's bytes; a DIB's after a file header of
// the engine's own ("BM", bfSize the DIB's size + 14, bfOffBits view.pixelsAt + 14).
// HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) (noted in `refusal`, when given) for a DIB whose file
// would reach 4 GiB; E_OUTOFMEMORY.
HRESULT CreateDecoderInput(const SourceView& view, IStream** input, RefusalNote* refusal = nullptr);

// What the engine checks of a bitmap that the platform's decoder gave back.
// The decoded bitmap must be the page the header declares: the checks made before decoding
// hold for that page only, and the region was worked out from it. S_OK with `*width` and
// `*height` the bitmap's; a failing size query's mapped Status; otherwise
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA), noted in `refusal` when given (a failing size query
// is no refusal).
HRESULT CheckDecodedSize(Gdiplus::Bitmap* decoded, const BITMAPINFOHEADER& header, UINT* width,
                         UINT* height, RefusalNote* refusal = nullptr);

// Drawing through a colour matrix: the colour-matrix path's decoded page drawn whole.
// Internal to that path.
// What one draw copies: the rectangle (x, y, width, height) of `source`, unscaled, into
// `target` at the same rectangle moved by (dx, dy).
struct MatrixDraw {
    Gdiplus::Bitmap* source;
    Gdiplus::Bitmap* target;
    INT x, y, width, height;
    int64_t dx, dy;
};

// Draws `draw` through image attributes that hold `matrix` for every kind of colour: made right
// after the graphics context whatever its outcome (a missing object is then reported by the
// matrix step), given the matrix after the translation, and disposed of before the context.
// The first failing step's mapped Status.
HRESULT DrawThroughColourMatrix(const MatrixDraw& draw, const Gdiplus::ColorMatrix& matrix);
