// The tone table, the mean and the mapping pass: the arithmetic every grey result rests on.
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/grey_tone_table.h"
#include "tests/support/test_printers.h"

namespace {

// Checks the grey arithmetic against values worked out by hand or by a plain loop. BuildToneTable
// turns brightness, contrast and a mean into 256 output levels, SumGreyLevels and MeanGreyLevel
// yield that mean from the pixels, and MapLevels applies a table to a run of bytes. The tests call
// each function alone with chosen inputs, so a failure points to one step.
struct Entry {
    int index;
    int value;
};
struct ToneCase {
    const char* name;
    LONG brightness;
    LONG contrast;
    float mean;
    std::vector<Entry> entries;  // spot values
    int zeroUpTo;                // entries 0..zeroUpTo are 0 (-1: none)
    int saturatedFrom;           // entries saturatedFrom..255 are 255 (256: none)
};

void PrintTo(const ToneCase& c, std::ostream* out) {
    *out << c.name << ": brightness " << c.brightness << ", contrast " << c.contrast << ", mean "
         << c.mean << "; 0 up to entry " << c.zeroUpTo << ", 255 from entry " << c.saturatedFrom
         << ", " << c.entries.size() << " spot values";
}

// The expected values follow (i - mean) x (1 + contrast / 1000) + mean, times 1 + brightness /
// 1000, truncated and held to 0..255. At contrast 500 and mean 100, entry 95 is -5 x 1.5 + 100 =
// 92.5, so 92, and entry 204 reaches 256, so 255. Contrast -1000 makes the gain 0 and leaves the
// mean alone, 50, which brightness 200 then raises to 60.
std::vector<ToneCase> ToneCases() {
    return {
        {"Contrast500AtMean100",
         0,
         500,
         100.0f,
         {{33, 0}, {34, 1}, {95, 92}, {100, 100}, {101, 101}, {203, 254}},
         33,
         204},
        {"Contrast1000AtMean127_5",
         0,
         1000,
         127.5f,
         {{64, 0}, {65, 2}, {127, 126}, {128, 128}, {191, 254}, {192, 255}},
         64,
         192},
        {"Brightness200", 200, 0, 37.25f, {{5, 6}, {100, 120}, {212, 254}}, 0, 213},
        {"Brightness200OtherMean", 200, 0, 201.0f, {{5, 6}, {100, 120}, {212, 254}}, 0, 213},
        {"ContrastMinus1000IsFlat", 0, -1000, 50.0f, {{0, 50}, {128, 50}, {255, 50}}, -1, 256},
        {"ContrastMinus1000Brightness200", 200, -1000, 50.0f, {{0, 60}, {255, 60}}, -1, 256},
        {"BrightnessMinus1000IsBlack", -1000, 300, 90.0f, {}, 255, 256},
        {"BrightnessBelowMinus1000IsBlack", -2500, 0, 90.0f, {}, 255, 256},
    };
}

class ToneTable : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ToneTable, MatchesTheWorkedExamples) {
    const ToneCase& c = GetParam();
    BYTE table[256];
    BuildToneTable(c.brightness, c.contrast, c.mean, table);
    for (const Entry& e : c.entries)
        EXPECT_EQ(table[e.index], e.value) << "entry " << e.index;
    for (int i = 0; i <= c.zeroUpTo; ++i)
        EXPECT_EQ(table[i], 0) << "entry " << i;
    for (int i = c.saturatedFrom; i < 256; ++i)
        EXPECT_EQ(table[i], 255) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(Examples, ToneTable, ::testing::ValuesIn(ToneCases()),
                         test_printers::CaseName());

// Results are truncated, so subtracting and adding back a mean such as 77.7 must not leave a value
// a hair below i, which would turn into i - 1.
TEST(ToneTable, NoAdjustmentIsTheIdentityForEveryMean) {
    for (float mean : {0.0f, 0.5f, 77.7f, 127.5f, 255.0f}) {
        BYTE table[256];
        BuildToneTable(0, 0, mean, table);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(table[i], i) << "mean " << mean;
    }
}

TEST(ToneTable, BrightnessScalesByTruncation) {
    // 1.2 x i truncated, independent of the mean, 255 from 213 on.
    BYTE table[256];
    BuildToneTable(200, 0, 12.0f, table);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(table[i], i * 12 / 10 > 255 ? 255 : i * 12 / 10);
}

TEST(ToneTable, ExtremeSettingsStayDefined) {
    // Run under the undefined-behaviour sanitizer: no signed overflow, no out-of-range float
    // conversion, whatever the settings.
    const LONG extremes[] = {INT32_MIN, -1001, 0, 1000, INT32_MAX};
    for (LONG b : extremes) {
        for (LONG c : extremes) {
            BYTE table[256];
            BuildToneTable(b, c, 128.0f, table);
        }
    }
    BYTE table[256];
    // The negative gain reverses the order of levels: entry 0 lies below the mean and goes far
    // above 255, while entry 255 goes far below 0. Both have to be limited before the conversion
    // to a byte.
    BuildToneTable(0, INT32_MIN, 100.0f, table);  // gain about -2147482.6
    EXPECT_EQ(table[0], 255);
    EXPECT_EQ(table[255], 0);
}

TEST(MeanGreyLevel, DividesByTheCountTakenThroughSinglePrecision) {
    // 2^24 + 1 pixels: as a float the count is 2^24, so the mean is a little above 200.
    const LONG count = 16777217;
    const uint64_t sum = 200ull * 16777217ull;
    const float mean = MeanGreyLevel(sum, count);
    // The quotient is about 200.000012, which rounds to the next float above 200. Dividing by the
    // exact count would give 200 precisely, and the check after this one would fail.
    EXPECT_EQ(mean, static_cast<float>(static_cast<double>(sum) / 16777216.0));
    EXPECT_GT(mean, 200.0f);
    EXPECT_EQ(MeanGreyLevel(1, 3), static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(MeanGreyLevel(0, 5), 0.0f);
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated.
std::vector<BYTE> RandomBytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<BYTE> bytes(count);
    for (BYTE& b : bytes)
        b = static_cast<BYTE>(random());
    return bytes;
}

TEST(SumGreyLevels, IsExactForEveryWidthAndSkipsThePadding) {
    // The widths sit just below, on and just above 8 and 1024, where a loop working in blocks
    // hands over to its remainder. The 5 padding bytes a row are random too, so counting them
    // would normally spoil the sum.
    for (size_t width : {1u, 7u, 8u, 9u, 1023u, 1024u, 1025u, 5000u}) {
        const size_t stride = width + 5;
        const size_t rows = 3;
        std::vector<BYTE> pixels = RandomBytes(stride * rows, static_cast<unsigned>(width));
        uint64_t expected = 0;
        for (size_t r = 0; r < rows; ++r)
            for (size_t j = 0; j < width; ++j)
                expected += pixels[r * stride + j];
        EXPECT_EQ(SumGreyLevels(pixels.data(), stride, width, rows), expected) << width;
    }
}

TEST(SumGreyLevels, WhiteRowsDoNotOverflowTheLanes) {
    const size_t width = 70001;  // many folds of 128 eight-byte steps
    std::vector<BYTE> white(width * 2, 255);
    EXPECT_EQ(SumGreyLevels(white.data(), width, width, 2), 255ull * width * 2);
}

TEST(MapLevels, MapsEveryLengthAndOffsetThroughTheTable) {
    BYTE table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<BYTE>(255 - i);
    const std::vector<BYTE> in = RandomBytes(64, 7);
    for (size_t offset = 0; offset < 8; ++offset) {
        // Count 0 must write nothing. The output has 48 bytes and offset + count stops at 40, so
        // at least 8 bytes after the run, and any before it, must keep 0xAB.
        for (size_t count = 0; count + offset <= 40; ++count) {
            std::vector<BYTE> out(48, 0xAB);
            MapLevels(in.data() + offset, out.data() + offset, count, table);
            for (size_t j = 0; j < out.size(); ++j) {
                const bool mapped = j >= offset && j < offset + count;
                ASSERT_EQ(out[j], mapped ? table[in[j]] : 0xAB) << offset << " " << count;
            }
        }
    }
}

}  // namespace
