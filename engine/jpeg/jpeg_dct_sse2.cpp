#include "engine/jpeg/jpeg_dct_sse2.h"

#if defined(TAMOSCN_JPEG_SSE2)

#include <emmintrin.h>

namespace jpeg {

namespace {

// The plain forms' butterflies with each output written out as a sum of the inputs times one
// constant each (the 13-bit constants of jpeg_dct.cpp added up), taken two inputs at a time
// by pmaddwd: 16-bit inputs, products summed exactly in 32 bits. Even part of the inverse
// (inputs 0, 2, 4, 6) and odd part of both (inputs 1, 3, 5, 7 of the inverse; the differences
// 4 to 7 of the forward), constants for a pair of inputs each.
constexpr int16_t kEvenIn2 = 4433 + 6270, kEvenIn6 = 4433;     // 0.541196100, + 0.765366865
constexpr int16_t kEvenIn2b = 4433, kEvenIn6b = 4433 - 15137;  // - 1.847759065
constexpr int16_t kOdd[4][4] = {
    // The sums of 0.298631336, 2.053119869, 3.072711026, 1.501321110 with -0.899976223,
    // -2.562915447, -1.961570560, -0.390180644 and 1.175875602 each term takes.
    {-11363, -6436, 9633, 2260},  // a . b (pairs: odd input 0 and 2, then 1 and 3)
    {9633, -11362, 2261, 6437},
    {-6436, -2259, -11362, 9633},
    {2260, 9633, 6437, 11363},
};

struct Wide {  // eight 32-bit lanes: lanes 0-3 and 4-7
    __m128i lo, hi;
};

inline __m128i Pair(int16_t a, int16_t b) {
    return _mm_set1_epi32(static_cast<int32_t>(
        static_cast<uint16_t>(a) | static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
}

// a * ca + b * cb in 32 bits, lane by lane.
inline Wide Madd(__m128i a, __m128i b, int16_t ca, int16_t cb) {
    const __m128i c = Pair(ca, cb);
    return {_mm_madd_epi16(_mm_unpacklo_epi16(a, b), c),
            _mm_madd_epi16(_mm_unpackhi_epi16(a, b), c)};
}

inline Wide operator+(Wide x, Wide y) {
    return {_mm_add_epi32(x.lo, y.lo), _mm_add_epi32(x.hi, y.hi)};
}

inline Wide operator-(Wide x, Wide y) {
    return {_mm_sub_epi32(x.lo, y.lo), _mm_sub_epi32(x.hi, y.hi)};
}

// (x + 2^(n-1)) >> n, rounding as the plain forms' descale.
inline Wide Descale(Wide x, int n) {
    const __m128i round = _mm_set1_epi32(1 << (n - 1));
    const __m128i shift = _mm_cvtsi32_si128(n);
    return {_mm_sra_epi32(_mm_add_epi32(x.lo, round), shift),
            _mm_sra_epi32(_mm_add_epi32(x.hi, round), shift)};
}

inline __m128i Narrow(Wide x) {
    return _mm_packs_epi32(x.lo, x.hi);
}

// Lanes that do not fit in 16 bits, as bits set.
inline __m128i OutsideInt16(Wide x) {
    const __m128i half = _mm_set1_epi32(0x8000);
    return _mm_or_si128(_mm_srli_epi32(_mm_add_epi32(x.lo, half), 16),
                        _mm_srli_epi32(_mm_add_epi32(x.hi, half), 16));
}

// Eight rows of eight 16-bit values transposed in place.
inline void Transpose(__m128i v[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]), a1 = _mm_unpackhi_epi16(v[0], v[1]);
    const __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]), a3 = _mm_unpackhi_epi16(v[2], v[3]);
    const __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]), a5 = _mm_unpackhi_epi16(v[4], v[5]);
    const __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]), a7 = _mm_unpackhi_epi16(v[6], v[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    v[0] = _mm_unpacklo_epi64(b0, b4);
    v[1] = _mm_unpackhi_epi64(b0, b4);
    v[2] = _mm_unpacklo_epi64(b1, b5);
    v[3] = _mm_unpackhi_epi64(b1, b5);
    v[4] = _mm_unpacklo_epi64(b2, b6);
    v[5] = _mm_unpackhi_epi64(b2, b6);
    v[6] = _mm_unpacklo_epi64(b3, b7);
    v[7] = _mm_unpackhi_epi64(b3, b7);
}

// The odd part's four sums of (p0, p1) and (q0, q1): the inverse's t0..t3 of inputs 7, 3 and
// 5, 1; the forward's outputs 7, 5, 3, 1 of differences 4, 6 and 5, 7.
inline void Odd(__m128i p0, __m128i p1, __m128i q0, __m128i q1, Wide sums[4]) {
    for (int i = 0; i < 4; ++i)
        sums[i] = Madd(p0, p1, kOdd[i][0], kOdd[i][1]) + Madd(q0, q1, kOdd[i][2], kOdd[i][3]);
}

// The inverse butterfly on eight lanes: in[k] the k-th input of each lane's eight, out[k]
// its k-th output, descaled by `shift`.
inline void Inverse8(const __m128i in[8], int shift, Wide out[8]) {
    const Wide tmp0 = Madd(in[0], in[4], 8192, 8192), tmp1 = Madd(in[0], in[4], 8192, -8192);
    const Wide tmp3 = Madd(in[2], in[6], kEvenIn2, kEvenIn6);
    const Wide tmp2 = Madd(in[2], in[6], kEvenIn2b, kEvenIn6b);
    const Wide tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const Wide tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    Wide t[4];
    Odd(in[7], in[3], in[5], in[1], t);
    out[0] = Descale(tmp10 + t[3], shift);
    out[7] = Descale(tmp10 - t[3], shift);
    out[1] = Descale(tmp11 + t[2], shift);
    out[6] = Descale(tmp11 - t[2], shift);
    out[2] = Descale(tmp12 + t[1], shift);
    out[5] = Descale(tmp12 - t[1], shift);
    out[3] = Descale(tmp13 + t[0], shift);
    out[4] = Descale(tmp13 - t[0], shift);
}

}  // namespace

bool InverseDctSse2(const int16_t coefficients[64], const uint16_t quant[64], BYTE* out,
                    size_t stride) {
    const __m128i zero = _mm_setzero_si128();
    __m128i rows[8];
    // Lanes refused: a quantiser past 15 bits (its signed product is not the product) or a
    // dequantised value past 16 bits.
    __m128i refused = zero;
    for (int r = 0; r < 8; ++r) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + r * 8));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quant + r * 8));
        const __m128i low = _mm_mullo_epi16(c, q), high = _mm_mulhi_epi16(c, q);
        refused = _mm_or_si128(refused, _mm_srai_epi16(q, 15));
        refused = _mm_or_si128(refused, _mm_xor_si128(high, _mm_srai_epi16(low, 15)));
        rows[r] = low;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(refused, zero)) != 0xFFFF)
        return false;
    // Columns, scaled up by 2^2; each result must fit in 16 bits for the rows' sums to fit in
    // 32 (2 x 61,214 x 32,767 at most).
    Wide pass[8];
    Inverse8(rows, 13 - 2, pass);
    __m128i outside = zero;
    for (int k = 0; k < 8; ++k)
        outside = _mm_or_si128(outside, OutsideInt16(pass[k]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(outside, zero)) != 0xFFFF)
        return false;
    __m128i work[8];
    for (int k = 0; k < 8; ++k)
        work[k] = Narrow(pass[k]);
    // Rows: each lane one row of the block, descaled by 8 and the first pass's scaling, then
    // level-shifted and clamped (saturating steps: the plain form's clamp).
    Transpose(work);
    Wide result[8];
    Inverse8(work, 13 + 2 + 3, result);
    __m128i samples[8];
    const __m128i centre = _mm_set1_epi16(128);
    for (int k = 0; k < 8; ++k)
        samples[k] = _mm_adds_epi16(Narrow(result[k]), centre);
    Transpose(samples);
    for (int r = 0; r < 8; ++r)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * stride),
                         _mm_packus_epi16(samples[r], samples[r]));
    return true;
}

namespace {

// The forward butterfly on eight lanes: the first pass (rows) scales up by 2^2, the second
// (columns) takes that off. 8-bit samples keep every input and sum within 16 bits.
inline void Forward8(const __m128i in[8], bool firstPass, Wide out[8]) {
    const __m128i tmp0 = _mm_add_epi16(in[0], in[7]), tmp7 = _mm_sub_epi16(in[0], in[7]);
    const __m128i tmp1 = _mm_add_epi16(in[1], in[6]), tmp6 = _mm_sub_epi16(in[1], in[6]);
    const __m128i tmp2 = _mm_add_epi16(in[2], in[5]), tmp5 = _mm_sub_epi16(in[2], in[5]);
    const __m128i tmp3 = _mm_add_epi16(in[3], in[4]), tmp4 = _mm_sub_epi16(in[3], in[4]);
    const __m128i tmp10 = _mm_add_epi16(tmp0, tmp3), tmp13 = _mm_sub_epi16(tmp0, tmp3);
    const __m128i tmp11 = _mm_add_epi16(tmp1, tmp2), tmp12 = _mm_sub_epi16(tmp1, tmp2);
    const int shift = firstPass ? 13 - 2 : 13 + 2;
    if (firstPass) {
        out[0] = Madd(tmp10, tmp11, 4, 4);
        out[4] = Madd(tmp10, tmp11, 4, -4);
    } else {
        out[0] = Descale(Madd(tmp10, tmp11, 1, 1), 2);
        out[4] = Descale(Madd(tmp10, tmp11, 1, -1), 2);
    }
    out[2] = Descale(Madd(tmp12, tmp13, kEvenIn2b, kEvenIn2), shift);
    out[6] = Descale(Madd(tmp12, tmp13, kEvenIn6b, kEvenIn6), shift);
    Wide odd[4];
    Odd(tmp4, tmp6, tmp5, tmp7, odd);
    out[7] = Descale(odd[0], shift);
    out[5] = Descale(odd[1], shift);
    out[3] = Descale(odd[2], shift);
    out[1] = Descale(odd[3], shift);
}

}  // namespace

void ForwardDctSse2(const BYTE* samples, size_t stride, int32_t out[64]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i centre = _mm_set1_epi16(128);
    __m128i v[8];
    for (int r = 0; r < 8; ++r)
        v[r] = _mm_sub_epi16(
            _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + r * stride)), zero),
            centre);
    // Rows: each lane one row of the block.
    Transpose(v);
    Wide pass[8];
    Forward8(v, true, pass);
    for (int k = 0; k < 8; ++k)
        v[k] = Narrow(pass[k]);  // at most 4,096 in magnitude
    // Columns: each lane one column.
    Transpose(v);
    Forward8(v, false, pass);
    for (int k = 0; k < 8; ++k) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * 8), pass[k].lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * 8 + 4), pass[k].hi);
    }
}

}  // namespace jpeg

#endif
