// The tables a PNG page goes through and the samples, palettes and colour chunks mapped by them:
//
//   grey, grey with alpha    the grey tone table from the page's mean (8 bits), or its 16-bit
//                            rule (engine/sixteen_bit_levels.h); alpha samples unchanged
//   RGB, RGBA                the colour level table on red, green and blue; alpha unchanged
//   palette                  the level table on PLTE's entries; indices unchanged
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/adjustment.h"
#include "engine/heap_buffer.h"
#include "engine/png/png_header.h"
#include "platform/com_api.h"

struct PngTables {
    BYTE levels[256] = {};  // 8-bit pages and palettes; 16-bit grey: the base of its table
    HeapBuffer sixteen;     // 16-bit pages: kSixteenBitLevels entries of uint16_t
    float mean = 0;         // grey pages: the mean 8-bit level (16-bit: of the high bytes)

    const uint16_t* Sixteen() const { return reinterpret_cast<const uint16_t*>(sixteen.get()); }
};

// The tables for a page whose unfiltered data is `image` (the mean of a grey page over every
// pixel of every pass, whatever its alpha). Grey pages under 8 bits get none (their samples are
// not mapped). E_OUTOFMEMORY when a 16-bit table is refused.
HRESULT BuildPngTables(const PngHeader& header, const BYTE* image, const Adjustment& adjustment,
                       PngTables* tables);

// Maps every colour sample of the unfiltered data in place; alpha samples and filter bytes
// stay. Grey and colour pages of 8 or 16 bits.
void MapPngSamples(const PngHeader& header, BYTE* image, const PngTables& tables);

// A colour key or background (tRNS or bKGD of a grey or colour page, 2 or 6 bytes of 16-bit
// samples at the page's depth) mapped as the page's samples are. Values above the depth's
// largest level (which the page's pixels cannot match) stay as they are.
void MapPngColourKey(const PngHeader& header, const BYTE* in, size_t bytes, const PngTables& tables,
                     BYTE* out);

// PLTE's entries (3 bytes each) through the level table.
void MapPngPalette(const BYTE* in, size_t bytes, const PngTables& tables, BYTE* out);

// Null when every index of a palette page's unfiltered data is below `entries`, else "palette
// index past the palette".
const char* CheckPaletteIndices(const PngHeader& header, const BYTE* image, unsigned entries);
