#include "engine/jpeg/jpeg_resample_sse2.h"

#if defined(TAMOSCN_JPEG_RESAMPLE_SSE2)

#include <emmintrin.h>

#include <cstdint>

namespace jpeg {

namespace {

inline __m128i Load8(const BYTE* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
}

// The column sums the filter weighs, for samples p[0..7]: 3 x nearer + further across two
// rows, or the sample itself within one.
inline __m128i ColumnSums(const BYTE* closest, const BYTE* further, ptrdiff_t at) {
    const __m128i c = Load8(closest + at);
    if (!further)
        return c;
    return _mm_add_epi16(_mm_add_epi16(c, _mm_add_epi16(c, c)), Load8(further + at));
}

}  // namespace

size_t UpsampleInteriorSse2(const BYTE* closest, const BYTE* further, size_t width, BYTE* out) {
    // Within a row: (3 x this + left + 1) >> 2 and (3 x this + right + 2) >> 2; across two:
    // the same of the column sums, + 8 and + 7, >> 4.
    const bool two = further != nullptr;
    const __m128i evenBias = _mm_set1_epi16(two ? 8 : 1), oddBias = _mm_set1_epi16(two ? 7 : 2);
    const __m128i shift = _mm_cvtsi32_si128(two ? 4 : 2);
    size_t x = 1;
    for (; x + 9 <= width; x += 8) {  // samples x - 1 .. x + 8 are read
        const __m128i left = ColumnSums(closest, further, static_cast<ptrdiff_t>(x) - 1);
        const __m128i here = ColumnSums(closest, further, static_cast<ptrdiff_t>(x));
        const __m128i right = ColumnSums(closest, further, static_cast<ptrdiff_t>(x) + 1);
        const __m128i three = _mm_add_epi16(here, _mm_add_epi16(here, here));
        const __m128i even =
            _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(three, left), evenBias), shift);
        const __m128i odd =
            _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(three, right), oddBias), shift);
        const __m128i lo = _mm_unpacklo_epi16(even, odd), hi = _mm_unpackhi_epi16(even, odd);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_packus_epi16(lo, hi));
    }
    return x;
}

size_t DownsampleRowSse2(const BYTE* upper, const BYTE* lower, size_t width, size_t pageWidth,
                         BYTE* out) {
    // (a + b + bias) >> 1 with bias 0, 1, 0, 1, ... within a row; (a + b + c + d + bias) >> 2
    // with bias 1, 2, 1, 2, ... across two.
    const __m128i low = _mm_set1_epi16(0xFF);
    const __m128i bias = lower ? _mm_set1_epi32(0x00020001) : _mm_set1_epi32(0x00010000);
    const __m128i shift = _mm_cvtsi32_si128(lower ? 2 : 1);
    size_t x = 0;
    for (; x + 8 <= width && 2 * x + 16 <= pageWidth; x += 8) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 2 * x));
        __m128i sum = _mm_add_epi16(_mm_and_si128(u, low), _mm_srli_epi16(u, 8));
        if (lower) {
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 2 * x));
            sum = _mm_add_epi16(sum, _mm_add_epi16(_mm_and_si128(l, low), _mm_srli_epi16(l, 8)));
        }
        const __m128i v = _mm_srl_epi16(_mm_add_epi16(sum, bias), shift);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(v, v));
    }
    return x;
}

}  // namespace jpeg

#endif
