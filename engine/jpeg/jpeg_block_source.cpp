#include "engine/jpeg/jpeg_block_source.h"

#include <cstring>

#include "engine/jpeg/jpeg_dct.h"
#include "engine/jpeg/jpeg_packed_block.h"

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
        const size_t bytes = (size_t{k.blocksWide} * k.blocksHigh + 7) / 8;
        if (!packed_[c].Allocate(bytes))
            return false;
        std::memset(packed_[c].get(), 0, bytes);
    }
    return true;
}

uint64_t BlockSource::Quantised(int c, uint32_t bx, uint32_t by, int32_t zigzag[64]) const {
    const Component& k = frame_.components[c];
    if (bx >= k.blocksWide || by >= k.blocksHigh) {
        int32_t inside[64];
        Quantised(c, bx < k.blocksWide ? bx : k.blocksWide - 1,
                  by < k.blocksHigh ? by : k.blocksHigh - 1, inside);
        zigzag[0] = inside[0];
        return 0;
    }
    const size_t index = size_t{by} * k.blocksWide + bx;
    if (packed_[c].get()[index / 8] & (1u << (index % 8))) {
        BYTE packed[64];
        const Plane& p = planes_.plane[c];
        for (size_t y = 0; y < 8; ++y)
            std::memcpy(packed + y * 8, p.Row(size_t{by} * 8 + y) + size_t{bx} * 8, 8);
        return UnpackBlock(packed, zigzag);
    }
    return Transformed(c, bx, by, zigzag);
}

void BlockSource::Keep(int c, uint32_t bx, uint32_t by, const int32_t zigzag[64],
                       uint64_t nonzero) {
    const Component& k = frame_.components[c];
    if (bx >= k.blocksWide || by >= k.blocksHigh)
        return;
    BYTE packed[64];
    if (!PackBlock(zigzag, nonzero, packed))
        return;
    Plane& p = planes_.plane[c];
    for (size_t y = 0; y < 8; ++y)
        std::memcpy(p.Row(size_t{by} * 8 + y) + size_t{bx} * 8, packed + y * 8, 8);
    const size_t index = size_t{by} * k.blocksWide + bx;
    packed_[c].get()[index / 8] |= static_cast<BYTE>(1u << (index % 8));
}

// The block's samples (a block at the component's edge repeats its last row and column)
// through the forward transform and the quantiser.
uint64_t BlockSource::Transformed(int c, uint32_t bx, uint32_t by, int32_t zigzag[64]) const {
    const Component& k = frame_.components[c];
    const Plane& p = planes_.plane[c];
    const size_t x0 = size_t{bx} * 8, y0 = size_t{by} * 8;
    const size_t columns = p.columns ? p.columns : k.width;
    int32_t dct[64];
    if (x0 + 8 <= columns && y0 + 8 <= k.height) {
        ForwardDct(p.Row(y0) + x0, p.stride, dct);
    } else {
        BYTE edge[64];
        for (size_t y = 0; y < 8; ++y) {
            const BYTE* row = p.Row(y0 + y < k.height ? y0 + y : k.height - 1);
            for (size_t x = 0; x < 8; ++x)
                edge[y * 8 + x] = row[x0 + x < columns ? x0 + x : columns - 1];
        }
        ForwardDct(edge, 8, dct);
    }
    // 8-bit samples: at most 10 bits for an AC coefficient, and DC values whose
    // differences take at most 11.
    constexpr int32_t kLimit = 1023;
    uint64_t nonzero = 0;
#if defined(TAMOSCN_JPEG_QUANTISER_SSE2)
    if (vector_[c]) {
        int16_t natural[64];
        QuantiseSse2(dct, quantisers_[c], natural);
        for (int z = 1; z < 64; ++z) {
            const int32_t v = natural[kNaturalOrder[z]];
            zigzag[z] = v;
            nonzero |= uint64_t{v != 0} << z;
        }
        zigzag[0] = natural[0];
        return nonzero;
    }
#endif
    if (plainDivision_[c]) {
        for (int z = 0; z < 64; ++z) {
            const int32_t v = dct[kNaturalOrder[z]];
            const uint32_t m = static_cast<uint32_t>(v < 0 ? -v : v);
            const int32_t q = static_cast<int32_t>(divisors_[c][z].Quotient(m));
            const int32_t clamped = q > kLimit ? kLimit : q;
            zigzag[z] = v < 0 ? -clamped : clamped;
            nonzero |= uint64_t{clamped != 0} << z;
        }
    } else {
        const Reciprocal* r = reciprocals_[c];
        for (int z = 0; z < 64; ++z) {
            const int32_t v = dct[kNaturalOrder[z]];
            const uint64_t m = static_cast<uint32_t>(v < 0 ? -v : v);
            const int32_t q =
                static_cast<int32_t>(((m + r[z].correction) * r[z].reciprocal) >> r[z].shift);
            const int32_t clamped = q > kLimit ? kLimit : q;
            zigzag[z] = v < 0 ? -clamped : clamped;
            nonzero |= uint64_t{clamped != 0} << z;
        }
    }
    return nonzero & ~uint64_t{1};
}

}  // namespace jpeg
