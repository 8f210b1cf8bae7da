// The 16-bit rule: the tables for pages of 16-bit samples (PNG, TIFF), the same formulas as the
// 8-bit grey tone table and colour level table, at 16-bit scale (levels 0..65,535). A table
// has kSixteenBitLevels entries (128 KiB); the caller holds it (HeapBuffer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/colour_matrix_path.h"
#include "platform/com_api.h"

constexpr size_t kSixteenBitLevels = 65536;

// The mean 16-bit level as the 16-bit tone table wants it: the exact sum over `pixelCount`
// samples, as MeanGreyLevel (engine/grey_tone_table.h) takes the 8-bit mean.
float MeanSixteenBitLevel(uint64_t sum, LONG pixelCount);

// table[i] for level i: BuildToneTable's formula with 65,535 in place of 255. Contrast is a
// gain of 1 + contrast/1000 about `mean`, clamped to 0..65,535 and truncated; brightness then
// scales by (1000 + brightness)/1000, truncated and clamped again. Single-precision steps,
// each rounded on its own; the brightness product in 64 bits.
void BuildSixteenBitToneTable(LONG brightness, LONG contrast, float mean, uint16_t* table);

// table[v] for level v: BuildColourLevelTable's formula with 65,535 in place of 255:
// x = v / 65535 * gain + offset, clamped to 0..1, then x * 65535 + 0.5 truncated.
void BuildSixteenBitLevelTable(const ColourMatrixTerms& terms, uint16_t* table);
