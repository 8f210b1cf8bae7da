// The 16-bit rule (engine/sixteen_bit_levels.h): the 8-bit formulas at 16-bit scale. The colour
// level table's criterion: each sample's high byte within one level of the 8-bit table applied
// to its high byte, for every one of the 65,536 levels, at settings whose gain stays under 1.5.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/grey_tone_table.h"
#include "engine/sixteen_bit_levels.h"

namespace {

struct SixteenSetting {
    LONG brightness;
    LONG contrast;
};
void PrintTo(const SixteenSetting& s, std::ostream* out) {
    *out << s.brightness << "/" << s.contrast;
}

class SixteenBitLevelCriterion : public testing::TestWithParam<SixteenSetting> {};

TEST_P(SixteenBitLevelCriterion, HighBytesWithinOneLevelOfTheEightBitTable) {
    const ColourMatrixTerms terms =
        ColourMatrixTermsFor(GetParam().brightness, GetParam().contrast);
    BYTE eight[256];
    BuildColourLevelTable(terms, eight);
    std::vector<uint16_t> sixteen(kSixteenBitLevels);
    BuildSixteenBitLevelTable(terms, sixteen.data());
    for (size_t v = 0; v < kSixteenBitLevels; ++v) {
        const int high = sixteen[v] >> 8;
        ASSERT_LE(std::abs(high - eight[v >> 8]), 1) << "level " << v << " gives " << sixteen[v]
                                                     << ", the 8-bit table " << int(eight[v >> 8]);
    }
    // The ends: black and white stay where the 8-bit table puts them, at full scale.
    EXPECT_EQ(sixteen[0] >> 8, eight[0]);
    EXPECT_EQ(sixteen[65535] >> 8, eight[255]);
}

INSTANTIATE_TEST_SUITE_P(Settings, SixteenBitLevelCriterion,
                         testing::Values(SixteenSetting{150, 300}, SixteenSetting{-200, 100},
                                         SixteenSetting{0, -500}, SixteenSetting{0, 0},
                                         SixteenSetting{1000, 0}, SixteenSetting{-1000, -1000},
                                         SixteenSetting{500, 500}),
                         [](const testing::TestParamInfo<SixteenSetting>& info) {
                             auto part = [](LONG v) {
                                 return (v < 0 ? "minus" : "") + std::to_string(std::labs(v));
                             };
                             return "brightness_" + part(info.param.brightness) + "_contrast_" +
                                    part(info.param.contrast);
                         });

TEST(SixteenBitToneTable, NoChangeAtZeroAndBrightnessAloneScales) {
    std::vector<uint16_t> table(kSixteenBitLevels);
    BuildSixteenBitToneTable(0, 0, 30000.5f, table.data());
    for (size_t i = 0; i < kSixteenBitLevels; ++i)
        ASSERT_EQ(table[i], i) << "level " << i;
    // Brightness 250: each level times 1.25, truncated, clamped at 65,535.
    BuildSixteenBitToneTable(250, 0, 1000.0f, table.data());
    for (size_t i = 0; i < kSixteenBitLevels; ++i)
        ASSERT_EQ(table[i], i * 5 / 4 > 65535 ? 65535 : i * 5 / 4) << "level " << i;
}

// At levels that are whole 8-bit levels (v = 257 x i) and a mean that is one, the 16-bit table
// is the 8-bit one at 257 times the scale, give or take the truncations of each.
TEST(SixteenBitToneTable, TheEightBitTableAtItsOwnLevels) {
    for (const SixteenSetting s : {SixteenSetting{150, 300}, SixteenSetting{-200, 100},
                                   SixteenSetting{0, -500}, SixteenSetting{300, -200}}) {
        BYTE eight[256];
        BuildToneTable(s.brightness, s.contrast, 100.0f, eight);
        std::vector<uint16_t> sixteen(kSixteenBitLevels);
        BuildSixteenBitToneTable(s.brightness, s.contrast, 25700.0f, sixteen.data());
        for (int i = 0; i < 256; ++i) {
            const double scaled = sixteen[257 * i] / 257.0;
            EXPECT_GE(scaled, eight[i] - 0.01)
                << s.brightness << "/" << s.contrast << " level " << i;
            EXPECT_LT(scaled, eight[i] + 2.5)
                << s.brightness << "/" << s.contrast << " level " << i;
        }
    }
}

TEST(SixteenBitToneTable, TheMeanIsTheSumOverTheCount) {
    EXPECT_EQ(MeanSixteenBitLevel(uint64_t{65535} * 1000, 1000), 65535.0f);
    EXPECT_EQ(MeanSixteenBitLevel(3, 2), 1.5f);
}

}  // namespace
