// The writer's quantiser, one coefficient at a time (jpeg_quantiser_sse2.h takes eight).
#pragma once

#include <cstdint>

namespace jpeg {

// Division by a quantiser's divisor (8 x the table's value, the transform's scale) as a
// multiply and shift: ((m + correction) * reciprocal) >> shift, with the reciprocal rounded
// and the correction chosen as libjpeg-turbo chooses them, so that a page coded here and
// there gets the same coefficients. Divisors of more than 16 bits (16-bit tables) divide,
// rounding halves up.
struct Divisor {
    uint64_t reciprocal = 1, correction = 0;
    int shift = 0;
    uint32_t divisor = 1;
    bool exact = true;  // plain division

    explicit Divisor(uint32_t d = 8) : divisor(d) {
        if (d <= 1 || d > 0xFFFF)
            return;
        exact = false;
        int b = 0;
        while ((d >> (b + 1)) != 0)
            ++b;  // floor(log2 d)
        shift = 16 + b;
        reciprocal = (uint64_t{1} << shift) / d;
        const uint64_t remainder = (uint64_t{1} << shift) % d;
        correction = d / 2;
        if (remainder == 0) {  // a power of two
            reciprocal >>= 1;
            --shift;
        } else if (remainder <= d / 2) {
            ++correction;
        } else {
            ++reciprocal;
        }
    }
    uint32_t Quotient(uint32_t magnitude) const {
        if (exact)
            return (magnitude + divisor / 2) / divisor;
        return static_cast<uint32_t>(((magnitude + correction) * reciprocal) >> shift);
    }
};

}  // namespace jpeg
