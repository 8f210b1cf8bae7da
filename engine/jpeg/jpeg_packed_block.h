// A block's quantised coefficients packed into the 64 bytes of plane its samples held, once the
// writer's first pass has counted it and needs the samples no more: the second pass then codes
// the block without the transform again.
#pragma once

#include <cstdint>

#include "platform/com_api.h"

namespace jpeg {

// The mask of the AC coefficients not 0 (`nonzero`, bit z for coefficient z: 8 bytes), the DC
// (2 bytes), then each AC coefficient not 0 in zigzag order in one byte, or an escape and two
// bytes when it does not fit in one. False, `packed` partly written, when the form is longer
// than 64 bytes: the block then keeps its samples.
bool PackBlock(const int32_t zigzag[64], uint64_t nonzero, BYTE packed[64]);

// The mask back, zigzag[0] and zigzag[z] for each z in it (the others are not written).
uint64_t UnpackBlock(const BYTE packed[64], int32_t zigzag[64]);

}  // namespace jpeg
