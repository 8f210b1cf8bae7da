// The writer's blocks: each block's quantised coefficients, from its samples through the
// forward transform and the quantiser, or from the plane where the first pass packed them.
#pragma once

#include <cstdint>

#include "engine/heap_buffer.h"
#include "engine/jpeg/jpeg_frame.h"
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

}  // namespace jpeg
