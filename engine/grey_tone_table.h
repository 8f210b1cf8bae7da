// The grey tone path's arithmetic: the mean grey level of an 8-bit image, the 256-entry tone
// table built from it, and the pass that maps pixels through the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/com_api.h"

// Sum of bytes 0..width-1 of `rows` rows that start `stride` bytes apart. Exact (64-bit).
uint64_t SumGreyLevels(const BYTE* pixels, size_t stride, size_t width, size_t rows);

// The mean grey level as the tone table wants it: the exact sum divided in double precision
// by the pixel count (width x rows, which the caller has checked to fit a LONG, first taken
// to single and then to double precision), rounded to single precision.
float MeanGreyLevel(uint64_t sum, LONG pixelCount);

// table[i] for grey level i: contrast is a gain of 1 + contrast/1000 about `mean`, clamped to
// 0..255 and truncated, then brightness scales by (1000 + brightness)/1000, truncated and
// clamped again. Single-precision steps, each rounded on its own.
void BuildToneTable(LONG brightness, LONG contrast, float mean, BYTE table[256]);

// out[j] = table[in[j]] for j in [0, count).
void MapLevels(const BYTE* in, BYTE* out, size_t count, const BYTE table[256]);

// The same table for two grey levels at once: pairs[a | b << 8] = table[a] | table[b] << 8.
// Mapping a page through it takes half the lookups, each from a table that still fits the
// processor's second-level cache.
constexpr size_t kGreyPairEntries = 65536;
void BuildGreyPairTable(const BYTE table[256], uint16_t pairs[kGreyPairEntries]);

// The pair table of `table` for mapping `rows` rows of `rowBytes` levels each, when it pays:
// its 128 KiB are not worth building for a small region, nor rows so narrow that they are
// mostly the single-level tail of the pair loop. Null otherwise, and when it cannot be had
// (the single-level map gives the same bytes).
std::unique_ptr<uint16_t[]> PairTableFor(const BYTE table[256], uint64_t rowBytes, uint64_t rows);

// out[j] = table[in[j]] for j in [0, count), two levels per lookup in `pairs` (built from
// `table` by BuildGreyPairTable).
void MapLevelPairs(const BYTE* in, BYTE* out, size_t count, const uint16_t* pairs,
                   const BYTE table[256]);
