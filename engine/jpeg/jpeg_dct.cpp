/*
 * Turns 8x8 blocks between samples and frequency coefficients in fixed-point integers. The two
 * entry points choose between the SSE2 forms and the plain ones; the plain forms run a
 * one-dimensional butterfly over the block twice through a 64-entry work array, the inverse by
 * columns then rows, the forward by rows then columns. The first pass keeps two extra fraction
 * bits that the second takes off, so the shifts of the two passes must change together. No state
 * is kept between calls.
 */
#include "engine/jpeg/jpeg_dct.h"

#include "engine/jpeg/jpeg_dct_sse2.h"

namespace jpeg {

namespace {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

// Each constant is the value in its name times 2^13, rounded: 0.541196100 x 8192 = 4433.48 gives
// 4433. A product with one carries 13 fraction bits until it is descaled.
constexpr int32_t k0_298631336 = 2446;
constexpr int32_t k0_390180644 = 3196;
constexpr int32_t k0_541196100 = 4433;
constexpr int32_t k0_765366865 = 6270;
constexpr int32_t k0_899976223 = 7373;
constexpr int32_t k1_175875602 = 9633;
constexpr int32_t k1_501321110 = 12299;
constexpr int32_t k1_847759065 = 15137;
constexpr int32_t k1_961570560 = 16069;
constexpr int32_t k2_053119869 = 16819;
constexpr int32_t k2_562915447 = 20995;
constexpr int32_t k3_072711026 = 25172;

// Adding half of 2^n before the shift rounds to nearest, halves upward: with n = 2, 6 gives 8 >> 2
// = 2 and -6 gives -4 >> 2 = -1.
inline int64_t Descale(int64_t x, int n) {
    return (x + (int64_t{1} << (n - 1))) >> n;
}

// Forward transforms of 8-bit samples stay far inside 32 bits (as in every careful encoder).
inline int32_t Descale32(int32_t x, int n) {
    return (x + (int32_t{1} << (n - 1))) >> n;
}

inline BYTE Clamp(int64_t v) {
    // The level shift comes before the clamp: -130 becomes -2 and is stored as 0, 200 becomes 328
    // and is stored as 255.
    v += 128;
    return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The inverse butterfly of eight values in[0..7] (spaced `step`), results out[0..7] descaled
// by `shift`.
template <class In, class Out>
inline void Inverse8(const In* in, size_t step, Out* out, size_t outStep, int shift, int64_t bias) {
    // Even part, inputs 0, 2, 4 and 6. Sharing z1 gives the rotation of inputs 2 and 6 with three
    // multiplications instead of four.
    int64_t z2 = in[2 * step], z3 = in[6 * step];
    int64_t z1 = (z2 + z3) * k0_541196100;
    const int64_t tmp2 = z1 - z3 * k1_847759065;
    const int64_t tmp3 = z1 + z2 * k0_765366865;
    z2 = in[0] + bias;
    z3 = in[4 * step];
    // Inputs 0 and 4 have no constant of their own, so they are scaled by 2^13 to line up with the
    // products they are added to. A multiplication is used because the sum may be negative.
    const int64_t tmp0e = (z2 + z3) * (int64_t{1} << kConstBits);
    const int64_t tmp1e = (z2 - z3) * (int64_t{1} << kConstBits);
    const int64_t tmp10 = tmp0e + tmp3, tmp13 = tmp0e - tmp3;
    const int64_t tmp11 = tmp1e + tmp2, tmp12 = tmp1e - tmp2;

    // Odd part, inputs 7, 5, 3 and 1. The sums must be taken first, as t0 to t3 are then
    // overwritten by their own products.
    int64_t t0 = in[7 * step], t1 = in[5 * step], t2 = in[3 * step], t3 = in[1 * step];
    z1 = t0 + t3;
    z2 = t1 + t2;
    z3 = t0 + t2;
    int64_t z4 = t1 + t3;
    const int64_t z5 = (z3 + z4) * k1_175875602;
    t0 *= k0_298631336;
    t1 *= k2_053119869;
    t2 *= k3_072711026;
    t3 *= k1_501321110;
    z1 *= -k0_899976223;
    z2 *= -k2_562915447;
    z3 = z3 * -k1_961570560 + z5;
    z4 = z4 * -k0_390180644 + z5;
    t0 += z1 + z3;
    t1 += z2 + z4;
    t2 += z2 + z3;
    t3 += z1 + z4;

    // Outputs k and 7 - k share one even term and one odd term, added for the first and subtracted
    // for the second.
    out[0 * outStep] = static_cast<Out>(Descale(tmp10 + t3, shift));
    out[7 * outStep] = static_cast<Out>(Descale(tmp10 - t3, shift));
    out[1 * outStep] = static_cast<Out>(Descale(tmp11 + t2, shift));
    out[6 * outStep] = static_cast<Out>(Descale(tmp11 - t2, shift));
    out[2 * outStep] = static_cast<Out>(Descale(tmp12 + t1, shift));
    out[5 * outStep] = static_cast<Out>(Descale(tmp12 - t1, shift));
    out[3 * outStep] = static_cast<Out>(Descale(tmp13 + t0, shift));
    out[4 * outStep] = static_cast<Out>(Descale(tmp13 - t0, shift));
}

}  // namespace

void InverseDct(const int16_t coefficients[64], const uint16_t quant[64], BYTE* out,
                size_t stride) {
#if defined(TAMOSCN_JPEG_SSE2)
    // A false return has written nothing to `out`, so the plain form below can start the block
    // afresh.
    if (InverseDctSse2(coefficients, quant, out, stride))
        return;
#endif
    InverseDctPlain(coefficients, quant, out, stride);
}

void ForwardDct(const BYTE* samples, size_t stride, int32_t out[64]) {
#if defined(TAMOSCN_JPEG_SSE2)
    // There is no fallback here: the vector form takes every block of 8-bit samples.
    ForwardDctSse2(samples, stride, out);
#else
    ForwardDctPlain(samples, stride, out);
#endif
}

void InverseDctPlain(const int16_t coefficients[64], const uint16_t quant[64], BYTE* out,
                     size_t stride) {
    int64_t dequantised[64];
    for (int i = 0; i < 64; ++i)
        dequantised[i] = int64_t{coefficients[i]} * quant[i];
    int64_t work[64];
    // Columns, scaled up by 2^kPass1Bits.
    for (int col = 0; col < 8; ++col) {
        const int64_t* in = dequantised + col;
        // With inputs 1 to 7 zero the butterfly reduces to in[0] x 2^13 descaled by 11, exactly
        // in[0] x 4, so the shortcut changes no result: a lone 10 puts 40 in all eight rows.
        if (!in[8] && !in[16] && !in[24] && !in[32] && !in[40] && !in[48] && !in[56]) {
            const int64_t dc = in[0] * (int64_t{1} << kPass1Bits);
            for (int r = 0; r < 8; ++r)
                work[r * 8 + col] = dc;
            continue;
        }
        Inverse8(in, 8, work + col, 8, kConstBits - kPass1Bits, 0);
    }
    // Rows, descaled by 8 and the first pass's scaling.
    for (int row = 0; row < 8; ++row) {
        const int64_t* in = work + row * 8;
        int64_t values[8];
        // The shift of 18 is 13 for the constants, 2 for the first pass and 3 for the transform's
        // factor of 8. A block with just a DC of 10 has 40 in each work row's first place, 40 / 32
        // rounds to 1, and each sample becomes 129.
        Inverse8(in, 1, values, 1, kConstBits + kPass1Bits + 3, 0);
        BYTE* to = out + row * stride;
        for (int i = 0; i < 8; ++i)
            to[i] = Clamp(values[i]);
    }
}

// The forward butterfly of eight values in[0..7] (spaced `step`) less `centre` each, into
// out[0..7] (spaced `outStep`): the first pass (rows) scales up by 2^kPass1Bits, the second
// (columns) takes that scaling off and leaves the overall factor of 8.
template <class In>
inline void Forward8(const In* in, size_t step, int32_t centre, int32_t* out, size_t outStep,
                     bool firstPass) {
    // The centre counts twice in a sum and cancels in a difference, so it is taken off the sums
    // alone.
    const int32_t tmp0 = in[0] + in[7 * step] - 2 * centre, tmp7 = in[0] - in[7 * step];
    const int32_t tmp1 = in[step] + in[6 * step] - 2 * centre, tmp6 = in[step] - in[6 * step];
    const int32_t tmp2 = in[2 * step] + in[5 * step] - 2 * centre,
                  tmp5 = in[2 * step] - in[5 * step];
    const int32_t tmp3 = in[3 * step] + in[4 * step] - 2 * centre,
                  tmp4 = in[3 * step] - in[4 * step];
    const int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    const int shift = firstPass ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
    // Outputs 0 and 4 involve no 13-bit constant, so they need just the pass scaling: times 4 in
    // the first pass, a rounded division by 4 in the second.
    out[0] = firstPass ? (tmp10 + tmp11) * (1 << kPass1Bits) : Descale32(tmp10 + tmp11, kPass1Bits);
    out[4 * outStep] =
        firstPass ? (tmp10 - tmp11) * (1 << kPass1Bits) : Descale32(tmp10 - tmp11, kPass1Bits);
    const int32_t z1 = (tmp12 + tmp13) * k0_541196100;
    out[2 * outStep] = Descale32(z1 + tmp13 * k0_765366865, shift);
    out[6 * outStep] = Descale32(z1 - tmp12 * k1_847759065, shift);
    int32_t o1 = tmp4 + tmp7, o2 = tmp5 + tmp6, o3 = tmp4 + tmp6, o4 = tmp5 + tmp7;
    const int32_t z5 = (o3 + o4) * k1_175875602;
    const int32_t t4 = tmp4 * k0_298631336, t5 = tmp5 * k2_053119869;
    const int32_t t6 = tmp6 * k3_072711026, t7 = tmp7 * k1_501321110;
    o1 *= -k0_899976223;
    o2 *= -k2_562915447;
    o3 = o3 * -k1_961570560 + z5;
    o4 = o4 * -k0_390180644 + z5;
    out[7 * outStep] = Descale32(t4 + o1 + o3, shift);
    out[5 * outStep] = Descale32(t5 + o2 + o4, shift);
    out[3 * outStep] = Descale32(t6 + o2 + o3, shift);
    out[1 * outStep] = Descale32(t7 + o1 + o4, shift);
}

// For a flat block of 200 the rows give (200 - 128) x 8 x 4 = 2304 in column 0, and the columns
// give (2304 x 8) / 4 = 4608, which is 8 times the DC value of 576.
void ForwardDctPlain(const BYTE* samples, size_t stride, int32_t out[64]) {
    int32_t work[64];
    for (int row = 0; row < 8; ++row)
        Forward8(samples + row * stride, 1, 128, work + row * 8, 1, true);
    // The centre is 0 here because the row pass has already taken the 128 off.
    for (int col = 0; col < 8; ++col)
        Forward8(work + col, 8, 0, out + col, 8, false);
}

}  // namespace jpeg
