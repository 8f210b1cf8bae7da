// The chroma filters sixteen samples at a time (SSE2) against the filters as defined, on
// random rows of several widths: the triangle filter up (3/4 nearer, 1/4 further; within a
// row + 1 and + 2, across two rows + 8 and + 7) and the box filter down (alternating
// rounding), and that they stop where the edges' handling begins.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/jpeg/jpeg_resample_sse2.h"

#if defined(TAMOSCN_JPEG_RESAMPLE_SSE2)

namespace {

// Widths below, at and above multiples of the vector size; 3 is the narrowest here and leaves a
// single interior column for the triangle filter.
const size_t kResampleWidths[] = {3, 9, 10, 17, 31, 64, 257};

// Keeps the low 8 bits of each number drawn. The callers seed the generator with a constant, so a
// failure repeats with the same rows.
std::vector<BYTE> RandomRow(std::mt19937& random, size_t width) {
    std::vector<BYTE> row(width);
    for (BYTE& b : row)
        b = static_cast<BYTE>(random());
    return row;
}

TEST(JpegResample, TriangleFilterUpAsDefined) {
    std::mt19937 random(35);
    for (const bool two : {false, true}) {
        for (const size_t width : kResampleWidths) {
            const std::vector<BYTE> closest = RandomRow(random, width);
            const std::vector<BYTE> further = RandomRow(random, width);
            // The 0xA5 fill marks bytes the filter has not written, which the last loop looks for.
            std::vector<BYTE> out(2 * width, 0xA5);
            // A null second row selects the filter within one row. `done` is the first column left
            // to the edge code.
            const size_t done = jpeg::UpsampleInteriorSse2(
                closest.data(), two ? further.data() : nullptr, width, out.data());
            ASSERT_GE(done, 1u);
            // The last column has no right neighbour, so it must be left alone.
            ASSERT_LE(done, width - 1) << "width " << width;
            // Below 9 the unsigned `width - 9` would wrap to a huge number. From 9 up, at most 8
            // columns may remain: width 10 needs `done` between 2 and 9.
            if (width >= 9) {
                EXPECT_GT(done, width - 9) << "width " << width << ": stopped early";
            }
            const auto sum = [&](size_t at) {
                return two ? closest[at] * 3 + further[at] : int{closest[at]};
            };
            for (size_t x = 1; x < done; ++x) {
                // In one row with neighbours 10, 20, 31, the middle sample gives (60 + 10 + 1) >>
                // 2 = 17 and (60 + 31 + 2) >> 2 = 23. Two rows carry a total weight of 16, hence
                // the shift by 4.
                const int even = (sum(x) * 3 + sum(x - 1) + (two ? 8 : 1)) >> (two ? 4 : 2);
                const int odd = (sum(x) * 3 + sum(x + 1) + (two ? 7 : 2)) >> (two ? 4 : 2);
                ASSERT_TRUE(out[2 * x] == even && out[2 * x + 1] == odd)
                    << (two ? "two rows" : "one row") << ", width " << width << ", sample " << x
                    << ": " << int{out[2 * x]} << ", " << int{out[2 * x + 1]} << " against " << even
                    << ", " << odd;
            }
            for (size_t i = 2 * done; i < 2 * width; ++i)
                ASSERT_EQ(out[i], 0xA5) << "width " << width << ": output " << i << " written";
        }
    }
}

TEST(JpegResample, BoxFilterDownAsDefined) {
    std::mt19937 random(36);
    for (const bool two : {false, true}) {
        for (const size_t pageWidth : kResampleWidths) {
            // A page 9 wide gives 5 + 3 = 8 output columns, fed from 16 input samples.
            const size_t width = (pageWidth + 1) / 2 + 3;  // padding columns past the page
            const std::vector<BYTE> upper = RandomRow(random, 2 * width);
            const std::vector<BYTE> lower = RandomRow(random, 2 * width);
            std::vector<BYTE> out(width, 0xA5);
            const size_t done = jpeg::DownsampleRowSse2(upper.data(), two ? lower.data() : nullptr,
                                                        width, pageWidth, out.data());
            // Pairs must lie wholly inside the page: with 9 samples at most 4 columns are done,
            // and the ninth sample is left to the edge code.
            ASSERT_LE(2 * done, pageWidth) << "page width " << pageWidth;
            // Fewer than 16 page samples may remain. The 16 is added on the left because
            // subtracting it from a width of 3 would wrap.
            EXPECT_GT(2 * done + 16, pageWidth) << "page width " << pageWidth << ": stopped early";
            for (size_t x = 0; x < done; ++x) {
                // Halves go down in even columns and up in odd ones: the pair 10, 11 gives 21 >> 1
                // = 10, then 22 >> 1 = 11.
                const int expected = two ? (upper[2 * x] + upper[2 * x + 1] + lower[2 * x] +
                                            lower[2 * x + 1] + (x % 2 ? 2 : 1)) >>
                                               2
                                         : (upper[2 * x] + upper[2 * x + 1] + int{x % 2 == 1}) >> 1;
                ASSERT_EQ(out[x], expected) << (two ? "two rows" : "one row") << ", page width "
                                            << pageWidth << ", sample " << x;
            }
            for (size_t x = done; x < width; ++x)
                ASSERT_EQ(out[x], 0xA5)
                    << "page width " << pageWidth << ": output " << x << " written";
        }
    }
}

}  // namespace

#endif
