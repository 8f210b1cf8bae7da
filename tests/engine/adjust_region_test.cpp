// The region the driver makes from an info header and a crop.
#include <cstdint>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "tests/support/test_printers.h"

namespace {

// One row is a call of ComputeRegion and its outcome. Rows that expect a failure leave the
// rectangle empty, because the test then compares against its sentinel instead.
struct RegionCase {
    const char* name;
    // A negative height counts by its magnitude: -600 gives a bottom edge of 600.
    LONG width, height;  // biWidth, biHeight
    // The crop is an origin and an extent, the expected RECT holds edges: 200 x 100 at 100,50
    // becomes {100, 50, 300, 150}.
    LONG cropLeft, cropTop, cropW, cropH;
    HRESULT hr;
    RECT expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RegionCase; otherwise a failing case prints as raw bytes.
void PrintTo(const RegionCase& c, std::ostream* out) {
    *out << c.name << ": image " << c.width << " x " << c.height << ", crop " << c.cropW << " x "
         << c.cropH << " at " << c.cropLeft << "," << c.cropTop << "; expects "
         << test_printers::HResultText(c.hr);
    if (c.hr == S_OK)
        *out << " and {" << c.expected.left << ", " << c.expected.top << ", " << c.expected.right
             << ", " << c.expected.bottom << "}";
}

// An extent is capped at the image's full size, not at what remains beyond the origin: 1500 wide
// at left 900 of a 1000-wide image becomes 1000, so right is 1900. A zero extent drops the whole
// crop, origin included, even when the other one is negative. Edges may lie outside the image but
// must fit a LONG.
std::vector<RegionCase> RegionCases() {
    return {
        {"NoCropIsTheWholeImage", 1000, 800, 0, 0, 0, 0, S_OK, {0, 0, 1000, 800}},
        {"CropInside", 1000, 800, 100, 50, 200, 100, S_OK, {100, 50, 300, 150}},
        {"ZeroHeightIgnoresTheCrop", 1000, 800, 100, 50, 200, 0, S_OK, {0, 0, 1000, 800}},
        {"ZeroWidthIgnoresTheCrop", 1000, 800, 100, 50, 0, 100, S_OK, {0, 0, 1000, 800}},
        {"NegativeExtentWithAZeroOneIsIgnored", 1000, 800, 5, 5, -3, 0, S_OK, {0, 0, 1000, 800}},
        {"PastTheRightEdge", 1000, 800, 900, 0, 300, 10, S_OK, {900, 0, 1200, 10}},
        {"WiderThanTheImage", 1000, 800, 900, 0, 1500, 10, S_OK, {900, 0, 1900, 10}},
        {"TallerThanTheImage", 1000, 800, 0, 700, 10, 5000, S_OK, {0, 700, 10, 1500}},
        {"TopDownCountsByMagnitude", 1000, -600, 0, 0, 0, 0, S_OK, {0, 0, 1000, 600}},
        {"TopDownCropLimitedByMagnitude", 100, -60, 0, 0, 10, 100, S_OK, {0, 0, 10, 60}},
        {"LeftOfAndAboveTheImage", 100, 60, -20, -10, 30, 20, S_OK, {-20, -10, 10, 10}},
        {"NegativeCropWidth", 1000, 800, 0, 0, -10, 10, E_INVALIDARG, {}},
        {"NegativeCropHeight", 1000, 800, 0, 0, 10, -10, E_INVALIDARG, {}},
        {"RightOverflows", 1000, 800, INT32_MAX, 0, 10, 10, E_INVALIDARG, {}},
        {"BottomOverflows", 1000, 800, 0, INT32_MAX - 5, 10, 10, E_INVALIDARG, {}},
        {"RightJustFits",
         1000,
         800,
         INT32_MAX - 10,
         0,
         10,
         10,
         S_OK,
         {INT32_MAX - 10, 0, INT32_MAX, 10}},
        {"MostNegativeHeightHasNoMagnitude", 10, INT32_MIN, 0, 0, 0, 0, E_INVALIDARG, {}},
    };
}

class AdjustRegion : public ::testing::TestWithParam<RegionCase> {};

TEST_P(AdjustRegion, IsWorkedOutFromTheCrop) {
    const RegionCase& c = GetParam();
    BITMAPINFOHEADER header{};
    header.biWidth = c.width;
    header.biHeight = c.height;
    header.biBitCount = 8;
    // No row expects an edge of -7, so a region written by a failing call shows up.
    const RECT sentinel{-7, -7, -7, -7};
    RECT region = sentinel;
    EXPECT_HR_EQ(ComputeRegion(header, {c.cropLeft, c.cropTop, c.cropW, c.cropH}, &region), c.hr);
    // On failure the caller's rectangle must come back untouched.
    const RECT expected = c.hr == S_OK ? c.expected : sentinel;
    EXPECT_EQ(region.left, expected.left);
    EXPECT_EQ(region.top, expected.top);
    EXPECT_EQ(region.right, expected.right);
    EXPECT_EQ(region.bottom, expected.bottom);
}

// ValuesIn copies the rows, so the temporary vector may go; the copied name pointers stay valid
// because they point to string literals.
INSTANTIATE_TEST_SUITE_P(Cases, AdjustRegion, ::testing::ValuesIn(RegionCases()),
                         test_printers::CaseName());

}  // namespace
