// The 8x8 transforms in integer arithmetic, separable (columns then rows), the accurate
// fixed-point form with 13-bit constants that careful codecs use: the same bytes everywhere.
// Where SSE2 is there (every x86-64 build) they run eight lanes at a time
// (jpeg_dct_sse2.h), with the same results; the plain forms take what the vector form
// cannot take exactly, and every other processor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com_api.h"

namespace jpeg {

// Dequantises `coefficients` (natural order) by `quant` (natural order), transforms them
// and stores the 8x8 samples, level-shifted and clamped to 0..255, at `out` (rows `stride`
// apart). 64-bit intermediates: no coefficient a file can hold overflows them.
void InverseDct(const int16_t coefficients[64], const uint16_t quant[64], BYTE* out, size_t stride);

// The forward transform of 8x8 samples (rows `stride` apart) into `out` (natural order),
// scaled up by 8 as the quantiser expects.
void ForwardDct(const BYTE* samples, size_t stride, int32_t out[64]);

// The same transforms one value at a time (the vector forms must agree with them).
void InverseDctPlain(const int16_t coefficients[64], const uint16_t quant[64], BYTE* out,
                     size_t stride);
void ForwardDctPlain(const BYTE* samples, size_t stride, int32_t out[64]);

}  // namespace jpeg
