// A PNG page read for adjusting: its chunks checked, its image data inflated and unfiltered,
// a palette page's indices checked against its palette.
#pragma once

#include <cstddef>

#include "engine/heap_buffer.h"
#include "engine/png/png_chunks.h"
#include "engine/png/png_step.h"

struct PngPage {
    PngLayout layout;
    HeapBuffer image;  // layout.header.imageBytes: each row's filter byte, then its samples
};

// Refused in this order, each before the next step starts: the chunks (CheckPngChunks); grey
// pages of 2 or 4 bits (HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT): read, but not
// adjusted); compressed data too short for the declared rows; the inflating; a filter type above
// 4; a palette index past the palette. E_OUTOFMEMORY when the image block or zlib's memory is
// refused.
PngStep ReadPngPage(const BYTE* file, size_t size, PngPage* page);
