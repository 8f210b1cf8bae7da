#include "engine/jpeg/jpeg_colour_sse2.h"

#if defined(TAMOSCN_JPEG_COLOUR_SSE2)

#include <emmintrin.h>

#include <cstdint>

namespace jpeg {

namespace {

// The conversion's 16-bit fixed-point constants (jpeg_adjust_planes.cpp), each split so
// that the part a 16-bit multiply takes fits in 16 bits: a multiple of 65536 taken off a
// constant is whole samples added after the shift, which is exact.
constexpr int32_t Fix(double x) {
    return static_cast<int32_t>(x * 65536 + 0.5);
}
constexpr int32_t kHalf = 32768;
// R = Y + ((1.402 Cr' + 1/2) >> 16), Cr' = Cr - 128: 1.402 = 1 + rest.
constexpr int32_t kCrRRest = Fix(1.40200) - 65536;
// G = Y + ((-0.34414 Cb' - 0.71414 Cr' + 1/2) >> 16): -0.71414 = -1 + rest.
constexpr int32_t kCbG = -Fix(0.34414), kCrGRest = 65536 - Fix(0.71414);
// B = Y + ((1.772 Cb' + 1/2) >> 16): 1.772 = 2 - rest.
constexpr int32_t kCbBRest = Fix(1.77200) - 131072;
// Back: Y, Cb and Cr from R, G and B (green's 0.587 in two halves, 0.5 as two quarters).
constexpr int32_t kRY = Fix(0.29900), kGYHalf = Fix(0.58700) / 2, kBY = Fix(0.11400);
constexpr int32_t kRCb = -Fix(0.16874), kGCb = -Fix(0.33126), kQuarter = Fix(0.5) / 2;
constexpr int32_t kGCr = -Fix(0.41869), kBCr = -Fix(0.08131);
constexpr int32_t kChromaOffset = (128 << 16) + kHalf - 1;
static_assert(Fix(0.58700) % 2 == 0 && Fix(0.5) % 2 == 0, "constants split exactly");
static_assert(kCrRRest < 32768 && kCrGRest < 32768 && kCbBRest > -32768 && kGYHalf < 32768,
              "16-bit multipliers");

inline __m128i Pair(int32_t a, int32_t b) {
    return _mm_set1_epi32(static_cast<int32_t>(
        static_cast<uint16_t>(a) | static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
}

// (a * ca + b * cb + offset) >> 16 on eight 16-bit lanes, each sum in 32 bits, packed back.
inline __m128i Sum2(__m128i a, __m128i b, __m128i pair, __m128i offset) {
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pair);
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pair);
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, offset), 16),
                           _mm_srai_epi32(_mm_add_epi32(hi, offset), 16));
}

// (a * ca + b * cb + c * cc + d * cd + offset) >> 16 likewise.
inline __m128i Sum4(__m128i a, __m128i b, __m128i pairAb, __m128i c, __m128i d, __m128i pairCd,
                    __m128i offset) {
    const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), pairAb),
                                     _mm_madd_epi16(_mm_unpacklo_epi16(c, d), pairCd));
    const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), pairAb),
                                     _mm_madd_epi16(_mm_unpackhi_epi16(c, d), pairCd));
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, offset), 16),
                           _mm_srai_epi32(_mm_add_epi32(hi, offset), 16));
}

inline __m128i Load8(const BYTE* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
}

inline void Store8(BYTE* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
}

// Eight values clamped to 0..255 (the saturating pack: the one-at-a-time form's clamp), each
// through the table, widened again to 16 bits.
inline __m128i Looked(__m128i v, const BYTE table[256]) {
    const uint64_t bytes = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(v, v)));
    uint64_t mapped = 0;
    for (int i = 0; i < 64; i += 8)
        mapped |= uint64_t{table[(bytes >> i) & 0xFF]} << i;
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<int64_t>(mapped)), _mm_setzero_si128());
}

}  // namespace

size_t AdjustYccRowSse2(BYTE* y, BYTE* cb, BYTE* cr, size_t width, const BYTE table[256]) {
    const size_t n = width / 8 * 8;
    const __m128i centre = _mm_set1_epi16(128);
    const __m128i half = _mm_set1_epi32(kHalf);
    const __m128i zero = _mm_setzero_si128();
    const __m128i crR = Pair(kCrRRest, 0), cbCrG = Pair(kCbG, kCrGRest), cbB = Pair(kCbBRest, 0);
    const __m128i rgY = Pair(kRY, kGYHalf), gbY = Pair(kGYHalf, kBY);
    const __m128i rgCb = Pair(kRCb, kGCb), quarters = Pair(kQuarter, kQuarter);
    const __m128i gbCr = Pair(kGCr, kBCr);
    const __m128i chroma = _mm_set1_epi32(kChromaOffset);
    for (size_t x = 0; x < n; x += 8) {
        // To RGB.
        const __m128i luma = Load8(y + x);
        const __m128i b0 = _mm_sub_epi16(Load8(cb + x), centre);
        const __m128i r0 = _mm_sub_epi16(Load8(cr + x), centre);
        const __m128i red = _mm_add_epi16(_mm_add_epi16(luma, r0), Sum2(r0, zero, crR, half));
        const __m128i green = _mm_sub_epi16(_mm_add_epi16(luma, Sum2(b0, r0, cbCrG, half)), r0);
        const __m128i blue =
            _mm_add_epi16(_mm_add_epi16(luma, _mm_add_epi16(b0, b0)), Sum2(b0, zero, cbB, half));
        // Each through the table, in a register: no store of single bytes is read back.
        const __m128i r = Looked(red, table), g = Looked(green, table), b = Looked(blue, table);
        // Back to YCbCr.
        Store8(y + x, Sum4(r, g, rgY, g, b, gbY, half));
        Store8(cb + x, Sum4(r, g, rgCb, b, b, quarters, chroma));
        Store8(cr + x, Sum4(r, r, quarters, g, b, gbCr, chroma));
    }
    return n;
}

}  // namespace jpeg

#endif
