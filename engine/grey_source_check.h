// The grey path's check of an 8-bit source and the size limits of the file it writes: what the
// grey path (grey_row_map.h) and the engine's
// source check share.
#pragma once

#include <cstdint>

#include "platform/bitmap_file.h"
#include "platform/bitmap_format.h"
#include "platform/com_api.h"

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
