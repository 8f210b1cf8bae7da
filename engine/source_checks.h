// The checks a bitmap page passes before anything is decoded, allocated or written: the one
// table of the kinds taken and their routes, an 8-bit page's layout, where a file's or a DIB's
// parts lie, the kind, the page cap and the pixels arrived.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/page_refusal.h"
#include "platform/bitmap_file.h"
#include "platform/bitmap_format.h"
#include "platform/com_api.h"

// The bitmap kinds the engine takes, in one table (below): for each bit count,
// compression and masks, the route its pages take. The source check admits only these kinds,
// the entry sends each page on its kind's route, and the plain colour route maps the rows of the
// kinds whose route says so. A new pixel kind is a row there (and, on the host, what the
// platform's decoder stand-in makes of it).
enum class KindRoute {
    kRewritten,    // decoded and written unchanged (1 bit)
    kGreyTable,    // the grey tone table from the mean (8 bits)
    kDecoder,      // decoded and drawn through the colour matrix
    kPlainColour,  // mapped through the level table where it lies; else as kDecoder
};

struct PageKind {
    WORD bits;
    DWORD compression;           // BI_RGB or BI_BITFIELDS
    bitmap_format::Masks masks;  // its pixels' masks: declared with BI_BITFIELDS, implied with
                                 // BI_RGB at 16 and 32 bits; all 0 for 1, 8 and 24 bits
    KindRoute route;
};

// The kind of `bits` and `compression` (with BI_BITFIELDS, of `masks` too); null when the
// engine takes no such kind.
const PageKind* FindPageKind(WORD bits, DWORD compression, const bitmap_format::Masks& masks);

// Whether some kind has `bits` in bit fields: only then are a page's masks read.
bool HasBitFieldKind(WORD bits);

// The grey path's check of an 8-bit source and the size limits of the file it writes: what the
// grey path (grey_row_map.h) and the engine's source check share.
// The written file's headers and identity grey palette: its pixels start at byte 1078.
constexpr DWORD kGreyPaletteEntries = 256;
constexpr DWORD kGreyPixelOffset =
    bitmap_format::kHeadersBytes + kGreyPaletteEntries * sizeof(RGBQUAD);

// The output's pixel bytes (biSizeImage) are a LONG and the written file's size (those + 1078) a
// 32-bit value: keeping them at most this large keeps both, and the source's pixel count, from
// overflowing.
constexpr int64_t kGreyMaxBufferBytes = INT32_MAX - static_cast<int64_t>(kGreyPixelOffset);

// Where the pixels of an 8-bit source lie, worked out from its info header.
struct GreySourceLayout {
    DWORD width;      // biWidth, > 0
    DWORD rows;       // abs(biHeight), > 0
    DWORD stride;     // bytes from one stored row to the next, >= width
    DWORD sizeImage;  // bytes of pixel data read: biSizeImage, or rows x the standard row size
    bool topDown;     // biHeight < 0: stored row 0 is the displayed top row
};

// Refuses what the grey path cannot read safely, before anything is allocated:
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a malformed header, S_OK otherwise. `layout`
// (optional) receives the source's layout on success.
HRESULT CheckGreyHeader(const BITMAPINFOHEADER& header, GreySourceLayout* layout);

// What a page's bytes hold: a bitmap file (file header, info header, palette or masks, pixels),
// or a device-independent bitmap (DIB) without the file header.
enum class SourceForm {
    kBitmapFile,
    kDib,
};

// The page's bytes and where its parts lie in them, in either form. The checks, both paths and
// the in-place route find the info header, the masks and the pixels through it, so that a DIB is
// read exactly as the file holding it would be. The bytes are the caller's, unchanged while the
// page is adjusted.
struct SourceView {
    SourceForm form = SourceForm::kBitmapFile;
    const BYTE* bytes = nullptr;                       // the whole page
    size_t size = 0;                                   // its bytes
    ULONG64 infoAt = bitmap_format::kFileHeaderBytes;  // the info header: 14 in a file, 0 in a DIB
    DWORD pixelsAt = 0;                                // a file's bfOffBits; a DIB's DibPixelOffset
};

// The info header sizes a DIB may declare: the 40-byte header and its longer versions up to
// the 124-byte one. A DIB's pixels are found from this size alone, so any other value (a
// 12-byte core header, the "BM" of a file header read as a size) is no DIB the engine reads.
constexpr DWORD kLeastInfoHeaderBytes = sizeof(BITMAPINFOHEADER);
constexpr DWORD kMostInfoHeaderBytes = 124;

// A DIB's palette: its entries (biClrUsed; 2^bits for 1 to 8 bits when 0), and where it starts
// from the DIB's start, after the info header and the three masks that follow a 40-byte
// header for bit fields. Bytes from a DIB's start to its first pixel: the palette's end. In 64
// bits, since a hostile header may declare more than any stream holds.
uint64_t PaletteEntries(const BITMAPINFOHEADER& header);
uint64_t DibPaletteOffset(const BITMAPINFOHEADER& header);
uint64_t DibPixelOffset(const BITMAPINFOHEADER& header);

// Reads the info header of the `size` bytes at `page` into `*header` and works out `*view` for
// them in `form`: for a file, the info header at 14 and bfOffBits; for a DIB, the info header at
// 0 and DibPixelOffset. HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for bytes that end inside those
// headers, and for a DIB whose biSize is outside [kLeastInfoHeaderBytes, kMostInfoHeaderBytes]
// or whose pixels would start where the file holding it could not state (4 GiB - 14 or
// beyond). Each refusal is noted in `refusal`, when given.
HRESULT ReadSourceView(const BYTE* page, size_t size, SourceForm form, BITMAPINFOHEADER* header,
                       SourceView* view, RefusalNote* refusal = nullptr);

// Which bitmap files the engine takes at all, decided from the file's own bytes before either
// path decodes, allocates or writes anything.
// S_OK, with `*kind` (when given) its row, for a source whose signature is "BM" (a DIB has none)
// and whose bit count, compression and masks are a kind of the engine's table (above).
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for bytes that are no bitmap file (another codec's
// file among them: a decoder picks its codec from the signature) or masks cut off by the end
// of the bytes; HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT) for every other pair. `header` is
// the info header as ReadSourceView read it for `view`. Each refusal is noted in `refusal`, when
// given.
HRESULT CheckSourceKind(const SourceView& view, const BITMAPINFOHEADER& header,
                        RefusalNote* refusal = nullptr, const PageKind** kind = nullptr);

// How large a page the engine takes from a source, and how much of its declared pixel data
// must have arrived, checked before either path decodes, allocates or writes anything.
// The most pixel bytes a source may lack (its declared pixel bytes are
// bitmap_format::DeclaredPixelBytes), from what arrived after its first pixel's offset: the
// grey path counts missing pixels as 0, so a grey page may lack up to half of what arrived again
// plus 1 KiB; a page that goes to the platform's decoder may lack none.
ULONG64 AllowedShortfall(const BITMAPINFOHEADER& header, ULONG64 arrived);

// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a page of more than kMaxPagePixels pixels, for
// pixel data said to start at or past the bytes' end (when there is any to read), and for
// declared pixel bytes beyond what arrived plus AllowedShortfall; S_OK otherwise. `header` is
// the info header as ReadSourceView read it for `view`. Each refusal is noted in `refusal`,
// when given.
HRESULT CheckSourceExtent(const SourceView& view, const BITMAPINFOHEADER& header,
                          RefusalNote* refusal = nullptr);
