// The gain and offset of the colour matrix for brightness and contrast settings, to the float
// bit where the arithmetic fixes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

#include "engine/colour_matrix_path.h"
#include "tests/support/test_printers.h"

namespace {

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

struct TermsCase {
    const char* name;
    LONG brightness;
    LONG contrast;
    float gain;
    float offset;
    float tolerance;  // 0: the bits must match exactly
};

void PrintTo(const TermsCase& c, std::ostream* out) {
    *out << c.name << ": brightness " << c.brightness << ", contrast " << c.contrast
         << " give gain " << c.gain << ", offset " << c.offset;
    if (c.tolerance == 0.0f)
        *out << " to the bit";
    else
        *out << " within " << c.tolerance;
}

class MatrixTerms : public ::testing::TestWithParam<TermsCase> {};

TEST_P(MatrixTerms, GainAndOffset) {
    const TermsCase c = GetParam();
    const auto terms = ColourMatrixTermsFor(c.brightness, c.contrast);
    if (c.tolerance == 0.0f) {
        EXPECT_EQ(Bits(terms.gain), Bits(c.gain)) << terms.gain;
        EXPECT_EQ(Bits(terms.offset), Bits(c.offset)) << terms.offset;
    } else {
        EXPECT_NEAR(terms.gain, c.gain, c.tolerance);
        EXPECT_NEAR(terms.offset, c.offset, c.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MatrixTerms,
    ::testing::Values(
        // Unchanged settings still give a non-zero offset.
        TermsCase{"Neutral", 0, 0, 1.0f, 0.00001f, 0},
        TermsCase{"ContrastUp", 0, 500, 2.0f, -0.5f, 0},
        TermsCase{"ContrastDown", 0, -500, 0.5f, 0.25f, 0},
        TermsCase{"ContrastFull", 0, 1000, 4999.1704f, -2499.0852f, 0.001f},
        TermsCase{"ContrastNone", 0, -1000, 0.002f, 0.499f, 0},
        TermsCase{"BrightnessFull", 1000, 0, 1.0f, 0.5f, 0},
        TermsCase{"BrightnessFullContrastFull", 1000, 1000, 4999.1704f, 0.5f, 0.001f},
        TermsCase{"BrightnessNone", -1000, 0, 1.0f, 0.5f - 0.95f, 0},
        // The offset comes out exactly 0 and is replaced.
        TermsCase{"OffsetZeroReplaced", 500, 500, 2.0f, 0.00001f, 0},
        // Odd settings lose their last unit in the halving.
        TermsCase{"BrightnessOne", 1, 0, 1.0f, 0.00001f, 0},
        TermsCase{"BrightnessMinusOne", -1, 0, 1.0f, 0.5f - 0.501f, 0},
        TermsCase{"ContrastOne", 0, 1, 1.0f, 0.00001f, 0},
        // Far outside the scale: the pivot caps at 0.95 and the scale at 1.
        TermsCase{"BrightnessBelowScale", -5000, 0, 1.0f, 0.5f - 0.95f, 0},
        TermsCase{"ContrastAboveScale", 0, 5000, 4999.1704f, -2499.0852f, 0.001f}),
    test_printers::CaseName());

TEST(ColourMatrixTermsBits, ReplacementsHaveTheirExactBits) {
    EXPECT_EQ(Bits(ColourMatrixTermsFor(0, 0).offset), 0x3727C5ACu);  // 0.00001
    // Full contrast uses 0.9999 (0x3F7FF972) for the scale: the gain is 0.5 / (1 - 0.9999f).
    float scale;
    const uint32_t scaleBits = 0x3F7FF972u;
    std::memcpy(&scale, &scaleBits, sizeof(scale));
    const float expectedGain = 0.5f / (1.0f - scale);
    EXPECT_EQ(Bits(ColourMatrixTermsFor(0, 1000).gain), Bits(expectedGain));
    // Offset 0.5 - 0.5 * gain, rounded after the product.
    volatile float product = 0.5f * expectedGain;
    EXPECT_EQ(Bits(ColourMatrixTermsFor(0, 1000).offset), Bits(0.5f - product));
}

TEST(ColourMatrixTermsBits, ExtremeSettingsStayDefined) {
    // The halving wraps in 32 bits rather than overflowing; the results stay finite.
    for (LONG setting : {INT32_MIN, INT32_MIN + 1, INT32_MAX - 999, INT32_MAX}) {
        const auto terms = ColourMatrixTermsFor(setting, setting);
        EXPECT_TRUE(std::isfinite(terms.gain)) << setting;
        EXPECT_TRUE(std::isfinite(terms.offset)) << setting;
    }
}

}  // namespace
