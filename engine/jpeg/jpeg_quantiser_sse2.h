// The writer's quantiser eight coefficients at a time with SSE2 (x86-64's baseline, so both
// builds have it): the multiply-and-shift division of jpeg_block_source.cpp as two unsigned 16-bit
// high multiplies, ((m + correction) * reciprocal) >> 16, then >> (shift - 16) as a multiply
// by 2^(32 - shift) kept high. The same quotients wherever every term fits in 16 bits, which
// the preparation checks.
#pragma once

#include <cstdint>

#include "platform/com_api.h"

#if defined(__SSE2__) || defined(_M_X64)
#define TAMOSCN_JPEG_QUANTISER_SSE2 1

namespace jpeg {

struct QuantiserSse2 {
    alignas(16) uint16_t correction[64];  // natural order
    alignas(16) uint16_t reciprocal[64];
    alignas(16) uint16_t scale[64];
};

// Each divisor's reciprocal, correction and shift (natural order) as the vector form takes
// them; false when one of them does not fit (the plain loop then quantises).
bool PrepareQuantiserSse2(const uint64_t reciprocal[64], const uint64_t correction[64],
                          const int shift[64], QuantiserSse2* quantiser);

// The forward transform's 8-bit page coefficients (natural order, at most 8 x 1,024 in
// magnitude) quantised, magnitudes at most 1,023, signs kept (natural order).
void QuantiseSse2(const int32_t dct[64], const QuantiserSse2& quantiser, int16_t out[64]);

}  // namespace jpeg

#endif
