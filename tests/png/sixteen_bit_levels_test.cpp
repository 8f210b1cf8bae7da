// The 16-bit rule (engine/sixteen_bit_levels.h): the colour level table's formula at 16-bit
// scale, the grey tone table on the 8-bit one. The criterion for both: each sample's high byte
// within one level of the 8-bit table applied to its high byte, for every one of the 65,536
// levels.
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

// The grey rule stands on the page's 8-bit tone table: every high byte is that table's entry
// for the source's high byte or one above, white is 65,535, and the table never falls, at
// settings and means a page gives, the steepest among them.
TEST(SixteenBitToneTable, HighBytesWithinOneLevelOfTheEightBitTable) {
    const struct {
        LONG brightness, contrast;
        float mean;
    } cases[] = {{150, 300, 100.0f}, {-200, 100, 180.5f}, {0, -500, 30.0f},   {1000, 1000, 128.0f},
                 {-1000, 0, 90.0f},  {300, -200, 250.0f}, {500, 800, 12.25f}, {0, 1000, 255.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.brightness << "/" << c.contrast << " mean " << c.mean);
        BYTE eight[256];
        BuildToneTable(c.brightness, c.contrast, c.mean, eight);
        std::vector<uint16_t> sixteen(kSixteenBitLevels);
        BuildSixteenBitToneTable(eight, sixteen.data());
        for (size_t v = 0; v < kSixteenBitLevels; ++v) {
            const int high = sixteen[v] >> 8;
            const int want = eight[v >> 8];
            ASSERT_TRUE(high == want || high == want + 1)
                << "level " << v << " gives " << sixteen[v] << ", the 8-bit table " << want;
            if (v > 0)
                ASSERT_GE(sixteen[v], sixteen[v - 1]) << "level " << v;
            if (want == 255)
                ASSERT_EQ(sixteen[v], 65535) << "level " << v;
        }
    }
}

// Where the 8-bit table is the identity the 16-bit one is too (but at white: 65,280 and up give
// 65,535); where it doubles, the low byte rises by two a step and stops one level up.
TEST(SixteenBitToneTable, TheLowByteFollowsTheNextEntry) {
    BYTE identity[256];
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<BYTE>(i);
    std::vector<uint16_t> table(kSixteenBitLevels);
    BuildSixteenBitToneTable(identity, table.data());
    for (size_t v = 0; v < 65280; ++v)
        ASSERT_EQ(table[v], v) << "level " << v;
    EXPECT_EQ(table[65280], 65535);
    BYTE doubled[256];
    for (int i = 0; i < 256; ++i)
        doubled[i] = static_cast<BYTE>(i < 128 ? 2 * i : 255);
    BuildSixteenBitToneTable(doubled, table.data());
    EXPECT_EQ(table[10 * 256 + 100], 20 * 256 + 200);
    EXPECT_EQ(table[10 * 256 + 255], 20 * 256 + 255 + 255);  // 2 x 255 = 510, under the cap
    BYTE quadrupled[256];
    for (int i = 0; i < 256; ++i)
        quadrupled[i] = static_cast<BYTE>(i < 64 ? 4 * i : 255);
    BuildSixteenBitToneTable(quadrupled, table.data());
    EXPECT_EQ(table[10 * 256 + 100], 40 * 256 + 400);
    EXPECT_EQ(table[10 * 256 + 200], 40 * 256 + 511);  // capped one level up
}

}  // namespace
