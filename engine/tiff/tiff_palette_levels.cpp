/*
 * Maps one 16-bit level through a gain and an offset, clamped to the 16-bit range.
 */
#include "engine/tiff/tiff_palette_levels.h"

uint16_t ColourLevel16(const ColourMatrixTerms& terms, uint16_t level) {
    float x = static_cast<float>(level) / 65535.0f * terms.gain + terms.offset;
    if (!(x > 0.0f))
        x = 0.0f;  // NaN too
    if (x > 1.0f)
        x = 1.0f;
    return static_cast<uint16_t>(x * 65535.0f + 0.5f);
}
