// The writer's quantiser eight coefficients at a time (SSE2) against the one-at-a-time
// divisor: every magnitude a transform of 8-bit samples gives, both signs, for every divisor
// an 8-bit table gives and a spread of those a 16-bit table gives.
#include <cstdint>

#include <gtest/gtest.h>

#include "engine/jpeg/jpeg_quantiser.h"
#include "engine/jpeg/jpeg_quantiser_sse2.h"

#if defined(TAMOSCN_JPEG_QUANTISER_SSE2)

namespace {

TEST(JpegQuantiser, VectorFormGivesTheDivisorsQuotients) {
    int tables = 0;
    for (uint32_t value = 1; value <= 65535; value += value < 255 ? 1 : 37) {
        const jpeg::Divisor divisor(value * 8);
        uint64_t reciprocal[64], correction[64];
        int shift[64];
        for (int n = 0; n < 64; ++n) {
            reciprocal[n] = divisor.reciprocal;
            correction[n] = divisor.correction;
            shift[n] = divisor.shift;
        }
        jpeg::QuantiserSse2 quantiser;
        if (divisor.exact ||
            !jpeg::PrepareQuantiserSse2(reciprocal, correction, shift, &quantiser)) {
            // Only divisors past 16 bits are the plain loop's.
            EXPECT_GT(value * 8, 0xFFFFu) << "table value " << value << " refused";
            continue;
        }
        ++tables;
        for (int32_t first = -8192; first <= 8192; first += 64) {
            int32_t dct[64];
            for (int n = 0; n < 64; ++n)
                dct[n] = first + n;
            int16_t quantised[64];
            jpeg::QuantiseSse2(dct, quantiser, quantised);
            for (int n = 0; n < 64 && dct[n] <= 8192; ++n) {
                const uint32_t magnitude = static_cast<uint32_t>(dct[n] < 0 ? -dct[n] : dct[n]);
                const uint32_t q = divisor.Quotient(magnitude);
                const int32_t clamped = static_cast<int32_t>(q > 1023 ? 1023 : q);
                ASSERT_EQ(quantised[n], dct[n] < 0 ? -clamped : clamped)
                    << "table value " << value << ", coefficient " << dct[n];
            }
        }
    }
    EXPECT_GT(tables, 255);
}

}  // namespace

#endif
