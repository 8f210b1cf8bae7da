// The grey tone path: 8-bit images through a 256-entry tone table built from the mean grey
// level, written as a top-down 8-bit file with an identity grey palette.
#pragma once

#include "platform/bitmap_file.h"
#include "platform/com_api.h"

// Refuses what the grey path cannot read safely, before anything is allocated:
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a malformed header, S_OK otherwise.
HRESULT CheckGreyHeader(const BITMAPINFOHEADER& header);

// Returns a process-heap buffer of H rows of ((W + 3) & ~3) bytes, or null on any failure.
// The caller frees it with HeapFree(GetProcessHeap(), 0, ...).
BYTE* AdjustGreyPixels(IStream* source, LONG brightness, LONG contrast, RECT region);

// Writes the buffer as a complete bitmap file from position 0 of `destination`.
HRESULT WriteGreyBitmap(const BYTE* pixels, IStream* destination, RECT region,
                        BITMAPINFOHEADER header, ULONG64* byteSize);
