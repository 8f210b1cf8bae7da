#include "tools/tamoscn-chart/chart_patterns.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using chart::MakeColourChart;
using chart::MakeGreyChart;
using chart::Raster;

struct Size {
    int width, height;
};

void PrintTo(const Size& s, std::ostream* os) {
    *os << s.width << "x" << s.height;
}

class ChartSizes : public testing::TestWithParam<Size> {};

// Every size, down to a single pixel, gives a chart of exactly that size (the layout divides
// by the page size, so tiny pages are where it would break).
TEST_P(ChartSizes, HaveTheRequestedSize) {
    const Size s = GetParam();
    const Raster grey = MakeGreyChart(s.width, s.height);
    EXPECT_EQ(grey.width, s.width);
    EXPECT_EQ(grey.height, s.height);
    EXPECT_EQ(grey.channels, 1);
    EXPECT_EQ(grey.pixels.size(), size_t(s.width) * s.height);
    const Raster colour = MakeColourChart(s.width, s.height);
    EXPECT_EQ(colour.channels, 3);
    EXPECT_EQ(colour.pixels.size(), size_t(s.width) * s.height * 3);
}

INSTANTIATE_TEST_SUITE_P(TinyToPage, ChartSizes,
                         testing::Values(Size{1, 1}, Size{1, 9}, Size{9, 1}, Size{3, 7},
                                         Size{17, 13}, Size{850, 1100}),
                         [](const testing::TestParamInfo<Size>& p) {
                             return std::to_string(p.param.width) + "x" +
                                    std::to_string(p.param.height);
                         });

TEST(GreyChart, SpansTheWholeToneRangeWithManyLevels) {
    const Raster grey = MakeGreyChart(850, 1100);
    std::set<int> levels(grey.pixels.begin(), grey.pixels.end());
    EXPECT_EQ(*levels.begin(), 0);
    EXPECT_EQ(*levels.rbegin(), 255);
    EXPECT_EQ(levels.size(), 256u);  // the continuous ramp is 850 pixels wide
    // The top row is the ramp: dark on the left, light on the right, never falling.
    const uint8_t* top = grey.Row(0);
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[849], 255);
    for (int x = 1; x < 850; ++x)
        ASSERT_LE(top[x - 1], top[x]) << x;
}

TEST(ColourChart, HoldsPurePrimariesAndSecondaries) {
    const Raster colour = MakeColourChart(850, 1100);
    std::set<uint32_t> colours;
    for (size_t i = 0; i < colour.pixels.size(); i += 3) {
        colours.insert(uint32_t(colour.pixels[i]) << 16 | colour.pixels[i + 1] << 8 |
                       colour.pixels[i + 2]);
    }
    for (uint32_t c :
         {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0x00FFFFu, 0xFF00FFu, 0xFFFFFFu, 0x000000u}) {
        EXPECT_TRUE(colours.count(c)) << std::hex << c;
    }
    EXPECT_GT(colours.size(), 10000u);  // the wheel and the sweep give many hues
}

}  // namespace
