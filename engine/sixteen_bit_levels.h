// The 16-bit rule: the tables for pages of 16-bit samples (PNG, TIFF). Colour: the colour level
// table's formula at 16-bit scale (levels 0..65,535); grey: the page's 8-bit grey tone table on
// the high byte, the low byte interpolated (the tone formula at 16-bit scale would truncate
// twice and stray up to three levels from the 8-bit table). A table has kSixteenBitLevels
// entries (128 KiB); the caller holds it (HeapBuffer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/colour_matrix_path.h"
#include "platform/com_api.h"

constexpr size_t kSixteenBitLevels = 65536;

// table[v] for level v = 256 h + l (high byte h, low byte l), from the page's 8-bit grey tone
// table `eight` (BuildToneTable, engine/grey_tone_table.h, from the mean of the page's high
// bytes): 256 x eight[h] + min(d x l, 511), where d is eight[h + 1] - eight[h] (1 for h = 255),
// the low byte interpolated toward the next entry no further than one level up; an entry of 255
// (white) gives 65,535. So every high byte is the 8-bit table's on the source's high byte or one
// above, and the table rises with the level as the 8-bit one does.
void BuildSixteenBitToneTable(const BYTE eight[256], uint16_t* table);

// table[v] for level v: BuildColourLevelTable's formula with 65,535 in place of 255:
// x = v / 65535 * gain + offset, clamped to 0..1, then x * 65535 + 0.5 truncated.
void BuildSixteenBitLevelTable(const ColourMatrixTerms& terms, uint16_t* table);
