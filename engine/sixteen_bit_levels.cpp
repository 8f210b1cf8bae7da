// Built with floating-point contraction off (CMakeLists.txt), as the 8-bit tables are.
#include "engine/sixteen_bit_levels.h"

float MeanSixteenBitLevel(uint64_t sum, LONG pixelCount) {
    // Sums stay below 2^29 x 2^16 = 2^45: exact in a double.
    const double count = static_cast<double>(static_cast<float>(pixelCount));
    return static_cast<float>(static_cast<double>(sum) / count);
}

void BuildSixteenBitToneTable(LONG brightness, LONG contrast, float mean, uint16_t* table) {
    const float gain = static_cast<float>(contrast) / 1000.0f + 1.0f;
    const int64_t scale = static_cast<int64_t>(brightness) + 1000;
    for (size_t i = 0; i < kSixteenBitLevels; ++i) {
        float x = static_cast<float>(i) - mean;
        x = x * gain;
        x = x + mean;
        // Truncation toward zero, clamped; not-a-number counts as negative; the range tests
        // first so that no out-of-range float is converted.
        int64_t v;
        if (!(x > -1.0f))
            v = 0;
        else if (x >= 65536.0f)
            v = 65535;
        else
            v = static_cast<int64_t>(x) < 0 ? 0 : static_cast<int64_t>(x);
        if (v > 65535)
            v = 65535;
        const int64_t q = scale * v / 1000;
        table[i] = static_cast<uint16_t>(q < 0 ? 0 : q > 65535 ? 65535 : q);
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
