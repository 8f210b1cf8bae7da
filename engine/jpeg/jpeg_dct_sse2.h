// The 8x8 transforms of jpeg_dct.h eight lanes at a time with SSE2 (x86-64's baseline, so
// both builds have it), giving exactly the plain forms' results: the same integer sums,
// regrouped as 16-bit products summed in 32 bits, wherever those cannot overflow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com_api.h"

#if defined(__SSE2__) || defined(_M_X64)
#define TAMOSCN_JPEG_SSE2 1

namespace jpeg {

// InverseDct's result for a block whose dequantised coefficients fit in 16 bits and whose
// first pass stays within 16 bits (every block of an 8-bit page coded by an encoder); false,
// with nothing written, for any other block (the plain form takes it).
bool InverseDctSse2(const int16_t coefficients[64], const uint16_t quant[64], BYTE* out,
                    size_t stride);

// ForwardDct's result for every block of 8-bit samples.
void ForwardDctSse2(const BYTE* samples, size_t stride, int32_t out[64]);

}  // namespace jpeg

#endif
