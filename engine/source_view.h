// Where a source's parts lie in its stream, in either form the engine reads (SourceForm in
// adjustment.h): a bitmap file, or a device-independent bitmap (DIB) without the file header.
// The checks, both paths and the in-place route find the info header, the masks and the pixels
// through it, so that a DIB is read exactly as the file holding it would be.
#pragma once

#include <cstdint>

#include "engine/adjustment.h"
#include "engine/page_refusal.h"
#include "platform/bitmap_file.h"
#include "platform/bitmap_format.h"
#include "platform/com_api.h"

struct SourceView {
    SourceForm form = SourceForm::kBitmapFile;
    ULONG64 infoAt = bitmap_format::kFileHeaderBytes;  // the info header: 14 in a file, 0 in a DIB
    DWORD pixelsAt = 0;                                // a file's bfOffBits; a DIB's DibPixelOffset
};

// The info header sizes a DIB may declare: the 40-byte header and its longer versions up to
// the 124-byte one. A DIB's pixels are found from this size alone, so any other value (a
// 12-byte core header, the "BM" of a file header read as a size) is no DIB the engine reads.
constexpr DWORD kLeastInfoHeaderBytes = sizeof(BITMAPINFOHEADER);
constexpr DWORD kMostInfoHeaderBytes = 124;

// Bytes from a DIB's start to its first pixel: the info header, the three masks that follow a
// 40-byte header for bit fields, and the palette (biClrUsed entries; 2^bits for 1 to 8 bits
// when 0). In 64 bits, since a hostile header may declare more than any stream holds.
uint64_t DibPixelOffset(const BITMAPINFOHEADER& header);

// Reads the info header into `*header` and works out `*view` for `source` in `form`: for a file,
// the info header at 14 and bfOffBits; for a DIB, the info header at 0 and DibPixelOffset.
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a stream that ends inside those headers, and for
// a DIB whose biSize is outside [kLeastInfoHeaderBytes, kMostInfoHeaderBytes] or whose pixels
// would start where the file holding it could not state (4 GiB - 14 or beyond); a failing seek or
// read's own HRESULT. Fields that a short stream does not supply stay 0.
// Each refusal is noted in `refusal`, when given.
HRESULT ReadSourceView(IStream* source, SourceForm form, BITMAPINFOHEADER* header, SourceView* view,
                       RefusalNote* refusal = nullptr);
