// A palette page's colour map through the colour level table's formula at the 16-bit scale:
// for entry v, in single precision with every step rounded on its own, x = v / 65535 * gain +
// offset, clamped to 0..1, then x * 65535 + 0.5 truncated. Its high byte is within one level of
// the 8-bit table applied to v's high byte.
#pragma once

#include <cstdint>

#include "engine/colour_matrix_path.h"

uint16_t ColourLevel16(const ColourMatrixTerms& terms, uint16_t level);
