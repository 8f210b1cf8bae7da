/*
 * Quantises coefficients eight at a time by multiplying instead of dividing. The preparation
 * narrows each divisor's terms to 16 bits and must have returned true before the quantiser is
 * used, because the loop does not test their range again.
 */
#include "engine/jpeg/jpeg_quantiser_sse2.h"

#if defined(TAMOSCN_JPEG_QUANTISER_SSE2)

#include <emmintrin.h>

namespace jpeg {

bool PrepareQuantiserSse2(const uint64_t reciprocal[64], const uint64_t correction[64],
                          const int shift[64], QuantiserSse2* quantiser) {
    for (int n = 0; n < 64; ++n) {
        // A magnitude of at most 8,192 plus the correction stays within 16 bits; the second
        // multiply's factor 2^(32 - shift) must too.
        if (reciprocal[n] > 0xFFFF || correction[n] > 0xFFFF - 8192 || shift[n] < 17 ||
            shift[n] > 32)
            return false;
        quantiser->reciprocal[n] = static_cast<uint16_t>(reciprocal[n]);
        quantiser->correction[n] = static_cast<uint16_t>(correction[n]);
        quantiser->scale[n] = static_cast<uint16_t>(1u << (32 - shift[n]));
    }
    return true;
}

void QuantiseSse2(const int32_t dct[64], const QuantiserSse2& quantiser, int16_t out[64]) {
    const __m128i limit = _mm_set1_epi16(1023);
    for (int i = 0; i < 64; i += 8) {
        const __m128i v =
            _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dct + i)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(dct + i + 4)));
        // All ones for a negative value, else 0: the xor and subtraction then negate only
        // negatives (-200 becomes 199, then 200), and the same pair puts the sign back at the end.
        const __m128i sign = _mm_srai_epi16(v, 15);
        const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(v, sign), sign);
        __m128i q = _mm_add_epi16(
            magnitude, _mm_load_si128(reinterpret_cast<const __m128i*>(quantiser.correction + i)));
        // Divisor 128 has correction 64, reciprocal 32,768 and shift 22, so scale 1,024: for 200,
        // 264 x 32,768 >> 16 is 132, and 132 x 1,024 >> 16 is 2.
        q = _mm_mulhi_epu16(
            q, _mm_load_si128(reinterpret_cast<const __m128i*>(quantiser.reciprocal + i)));
        q = _mm_mulhi_epu16(q,
                            _mm_load_si128(reinterpret_cast<const __m128i*>(quantiser.scale + i)));
        q = _mm_min_epi16(q, limit);  // below 2^15 after the second multiply: signed is safe
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_sub_epi16(_mm_xor_si128(q, sign), sign));
    }
}

}  // namespace jpeg

#endif
