// The writer's blocks: each block's quantised coefficients, from its samples through the
// forward transform and the quantiser, or from the plane where the first pass packed them.
// What runs for every block (Quantised, Keep, Transformed) is inline here, for the block
// coding to take it in: out of line, a call per block costs the writer a few percent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/heap_buffer.h"
#include "engine/jpeg/jpeg_dct.h"
#include "engine/jpeg/jpeg_frame.h"
#include "engine/jpeg/jpeg_packed_block.h"
#include "engine/jpeg/jpeg_planes.h"
#include "engine/jpeg/jpeg_quantiser.h"
#include "engine/jpeg/jpeg_quantiser_sse2.h"

namespace jpeg {

class BlockSource {
  public:
    // `frame` and `planes` outlive the source; the planes are spent by Keep.
    BlockSource(const Frame& frame, Planes* planes);
    BlockSource(const BlockSource&) = delete;
    BlockSource& operator=(const BlockSource&) = delete;

    // One bit per block of each component: its plane holds the packed coefficients. False if
    // the allocation is refused.
    bool Prepare();

    // The quantised coefficients of block (bx, by) of component c, in zigzag order, and a mask
    // of the AC coefficients among them that are not 0 (bit z for coefficient z; only those
    // and the DC are written). Blocks of the MCU grid past the component's extent carry only
    // the DC of the nearest block inside it.
    uint64_t Quantised(int c, uint32_t bx, uint32_t by, int32_t zigzag[64]) const;

    // Block (bx, by) of component c, its samples counted and needed no more: its coefficients
    // packed into its place when they fit.
    void Keep(int c, uint32_t bx, uint32_t by, const int32_t zigzag[64], uint64_t nonzero);

  private:
    uint64_t Transformed(int c, uint32_t bx, uint32_t by, int32_t zigzag[64]) const;

    const Frame& frame_;
    Planes& planes_;
    HeapBuffer packed_[3];
    // Per component, in zigzag order: the divisors, and their multiply-and-shift form for the
    // loop without a test per coefficient when no divisor of the component needs plain division.
    struct Reciprocal {
        uint64_t reciprocal, correction;
        int shift;
    };
    Divisor divisors_[3][64];
    Reciprocal reciprocals_[3][64];
    bool plainDivision_[3] = {};
#if defined(TAMOSCN_JPEG_QUANTISER_SSE2)
    QuantiserSse2 quantisers_[3];
    bool vector_[3] = {};
#endif
};

inline uint64_t BlockSource::Quantised(int c, uint32_t bx, uint32_t by, int32_t zigzag[64]) const {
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

inline void BlockSource::Keep(int c, uint32_t bx, uint32_t by, const int32_t zigzag[64],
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
inline uint64_t BlockSource::Transformed(int c, uint32_t bx, uint32_t by,
                                         int32_t zigzag[64]) const {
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
