// The grey tone path: 8-bit images through a 256-entry tone table built from the mean grey
// level, written as a top-down 8-bit file with an identity grey palette.
#pragma once

#include "platform/bitmap_file.h"
#include "platform/com_api.h"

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
HRESULT CheckGreyHeader(const BITMAPINFOHEADER& header);

// Refuses a region the grey path cannot produce: E_INVALIDARG for a negative width or height,
// or one whose edges or buffer size overflow 32 bits. `width` and `height` (optional) receive
// right - left and bottom - top.
HRESULT CheckGreyRegion(RECT region, LONG* width, LONG* height);

// Bytes of one output row: the region's width rounded up to a multiple of 4.
inline LONG GreyOutputStride(LONG width) {
    return (width + 3) & ~3;
}

// The whole grey path from source to destination: reads the source, builds the tone table
// from the mean of the whole image, and writes the file from position 0 of `destination`
// while it maps the region, through the destination writer's blocks, without a page-sized
// buffer. The file is the one WriteGreyBitmap writes from AdjustGreyPixels' buffer.
// Results: what ReadAdjustedGreyPixels gives for the source, E_INVALIDARG for a null source,
// destination or byte size, E_OUTOFMEMORY, or the first failing destination call's HRESULT
// (a Write that stores less than asked is STG_E_MEDIUMFULL). `byteSize` receives the file's
// size on success; after a failure once the writing has begun, the bytes the destination
// took (a later write or source read failing); a failure before leaves it as it was (nothing
// is then written). After any failure the destination holds only the start of the file.
HRESULT AdjustGreyBitmap(IStream* source, LONG brightness, LONG contrast, RECT region,
                         const BITMAPINFOHEADER& header, IStream* destination, ULONG64* byteSize);

// The work of AdjustGreyPixels with the cause of a failure told: S_OK with `*pixels` set,
// the failing stream call's HRESULT, E_OUTOFMEMORY, E_INVALIDARG for a bad region or
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a malformed header; `*pixels` is null then.
// The output row r holds displayed row top + (H - 1 - r) of the source, columns left to
// right - 1; pixels outside the source are 0. The mean covers the whole source image.
// It is the mapping of AdjustGreyBitmap, written into a buffer instead of the file.
HRESULT ReadAdjustedGreyPixels(IStream* source, LONG brightness, LONG contrast, RECT region,
                               BYTE** pixels);

// Returns a process-heap buffer of H rows of ((W + 3) & ~3) bytes, or null on any failure.
// The caller frees it with HeapFree(GetProcessHeap(), 0, ...).
BYTE* AdjustGreyPixels(IStream* source, LONG brightness, LONG contrast, RECT region);

// Writes the buffer as a complete bitmap file from position 0 of `destination`, its last row
// first under a negative biHeight. `byteSize` is told as by AdjustGreyBitmap. E_INVALIDARG for a
// null destination, byte size or (with rows) pixel buffer, or a region CheckGreyRegion refuses;
// E_OUTOFMEMORY; otherwise the first failing stream call's HRESULT, with only the start of the file
// in the destination.
HRESULT WriteGreyBitmap(const BYTE* pixels, IStream* destination, RECT region,
                        BITMAPINFOHEADER header, ULONG64* byteSize);
