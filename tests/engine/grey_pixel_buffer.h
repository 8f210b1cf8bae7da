// For the engine's tests: the grey path in buffer form, the adjusted region as a buffer of pixel
// rows, and a buffer of such rows written as a file. The product (AdjustGreyBitmap) maps the
// same rows straight into the destination; this form lets the mapping be checked, and a file
// written, one step at a time.
#pragma once

#include "platform/bitmap_file.h"
#include "platform/com_api.h"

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
// first under a negative biHeight. `byteSize` is told as TellFileSize
// (engine/destination_writer.h) says. E_INVALIDARG for a null destination, byte size or (with
// rows) pixel buffer, or a region with a negative width or height or an output that overflows
// 32 bits; E_OUTOFMEMORY; otherwise the first failing stream call's HRESULT, with only the
// start of the file in the destination.
HRESULT WriteGreyBitmap(const BYTE* pixels, IStream* destination, RECT region,
                        BITMAPINFOHEADER header, ULONG64* byteSize);
