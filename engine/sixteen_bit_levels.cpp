// Built with floating-point contraction off (CMakeLists.txt), as the 8-bit tables are.
#include "engine/sixteen_bit_levels.h"

void BuildSixteenBitToneTable(const BYTE eight[256], uint16_t* table) {
    for (size_t h = 0; h < 256; ++h) {
        const unsigned base = eight[h];
        // The 8-bit table rises with the level; a falling step is taken as flat.
        const unsigned next = h < 255 ? eight[h + 1] : base + 1;
        const unsigned step = next > base ? next - base : 0;
        for (unsigned l = 0; l < 256; ++l) {
            const unsigned rise = step * l < 511 ? step * l : 511;
            const unsigned value = base == 255 ? 65535 : 256 * base + rise;
            table[256 * h + l] = static_cast<uint16_t>(value > 65535 ? 65535 : value);
        }
    }
}

void BuildSixteenBitLevelTable(const ColourMatrixTerms& terms, uint16_t* table) {
    for (size_t v = 0; v < kSixteenBitLevels; ++v) {
        float x = static_cast<float>(v) / 65535.0f * terms.gain + terms.offset;
        if (!(x > 0.0f))
            x = 0.0f;  // NaN too
        if (x > 1.0f)
            x = 1.0f;
        table[v] = static_cast<uint16_t>(x * 65535.0f + 0.5f);
    }
}
