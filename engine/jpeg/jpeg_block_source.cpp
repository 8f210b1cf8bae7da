/*
 * Sets up each component's quantiser and the bitmap recording which blocks hold packed
 * coefficients instead of samples, which Prepare must allocate before Quantised or Keep index it.
 */
#include "engine/jpeg/jpeg_block_source.h"

#include <cstring>

namespace jpeg {

BlockSource::BlockSource(const Frame& frame, Planes* planes) : frame_(frame), planes_(*planes) {
    for (int c = 0; c < frame.count; ++c) {
        plainDivision_[c] = false;
        for (int z = 0; z < 64; ++z) {
            const Divisor& d = divisors_[c][z] = Divisor(uint32_t{frame.quant[c].values[z]} * 8);
            reciprocals_[c][z] = {d.reciprocal, d.correction, d.shift};
            plainDivision_[c] = plainDivision_[c] || d.exact;
        }
#if defined(TAMOSCN_JPEG_QUANTISER_SSE2)
        uint64_t reciprocal[64], correction[64];
        int shift[64];
        for (int z = 0; z < 64; ++z) {
            const Reciprocal& r = reciprocals_[c][z];
            // The divisors are in zigzag order, but the vector quantiser works on coefficients in
            // natural order.
            reciprocal[kNaturalOrder[z]] = r.reciprocal;
            correction[kNaturalOrder[z]] = r.correction;
            shift[kNaturalOrder[z]] = r.shift;
        }
        vector_[c] = !plainDivision_[c] &&
                     PrepareQuantiserSse2(reciprocal, correction, shift, &quantisers_[c]);
#endif
    }
}

bool BlockSource::Prepare() {
    for (int c = 0; c < frame_.count; ++c) {
        const Component& k = frame_.components[c];
        // Rounded up to whole bytes: 9 blocks take 2.
        const size_t bytes = (size_t{k.blocksWide} * k.blocksHigh + 7) / 8;
        if (!packed_[c].Allocate(bytes))
            return false;
        // The heap block does not come zeroed, and a stray set bit would make Quantised unpack raw
        // samples as coefficients.
        std::memset(packed_[c].get(), 0, bytes);
    }
    return true;
}

}  // namespace jpeg
