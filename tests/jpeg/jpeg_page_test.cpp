// The JPEG page form on files of flat blocks, whose levels survive coding exactly: what it
// decodes, the table it maps through, the structure it keeps, the bytes it writes (the same in
// both builds) and what it does when the destination fails.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/grey_tone_table.h"
#include "engine/jpeg/jpeg_adjust_planes.h"
#include "engine/jpeg/jpeg_decoder.h"
#include "engine/jpeg/jpeg_page.h"
#include "tests/jpeg/jpeg_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

// The page as the engine decodes it: each component's samples within its extent.
struct DecodedJpeg {
    // CheckJpegFile fills it, and DecodeJpeg then reads it to learn the components and their
    // extents.
    jpeg::Frame frame;
    std::vector<std::vector<uint8_t>> samples;  // per component, row after row
};

// Checks the file first and decodes with the frame that check filled. A refusal marks the test
// failed and returns with `samples` empty, so callers assert the number of components before they
// index into it. The expectations here are EXPECT ones because GoogleTest's ASSERT forms cannot be
// used in a function that returns a value.
DecodedJpeg DecodeForTest(const std::vector<uint8_t>& file) {
    DecodedJpeg out;
    jpeg::Refusal refusal = jpeg::CheckJpegFile(file.data(), file.size(), &out.frame);
    EXPECT_FALSE(refusal.Refused()) << refusal.check;
    if (refusal.Refused())
        return out;
    jpeg::Planes planes;
    EXPECT_HR_EQ(jpeg::DecodeJpeg(file.data(), file.size(), out.frame, &planes, &refusal), S_OK);
    for (int c = 0; c < out.frame.count; ++c) {
        const jpeg::Component& k = out.frame.components[c];
        std::vector<uint8_t> samples;
        // Copies `k.width` samples from each row, so whatever a plane's row holds past the
        // component's extent stays out and sample (x, y) lands at index y * width + x.
        for (uint32_t y = 0; y < k.height; ++y)
            samples.insert(samples.end(), planes.plane[c].Row(y), planes.plane[c].Row(y) + k.width);
        out.samples.push_back(samples);
    }
    return out;
}

// Each component's expected samples from the recipe's block levels.
std::vector<uint8_t> LevelsOf(const JpegRecipe& recipe, int c, uint32_t width, uint32_t height) {
    // A level belongs to a whole 8x8 block, so the sample's position is divided by 8: in a row 21
    // samples wide, x = 20 takes block column 2, of which 5 samples are within the extent.
    std::vector<uint8_t> samples;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            samples.push_back(static_cast<uint8_t>(recipe.level(c, x / 8, y / 8)));
    return samples;
}

// Runs the adjustment into an empty stream and returns what arrived there. An answer other than
// adjusted marks the test failed, yet the bytes are still returned, so callers check sizes before
// they slice. `answer` may be null when the caller needs just the bytes.
std::vector<uint8_t> Adjusted(const std::vector<uint8_t>& file, const Adjustment& adjustment,
                              PageAnswer* answer = nullptr) {
    ComPtr<IStream> destination = EmptyStream();
    const PageAnswer a = AdjustJpegPage(file.data(), file.size(), destination.get(), adjustment);
    EXPECT_TRUE(a.IsAdjusted()) << (a.check ? a.check : "") << " "
                                << test_printers::HResultText(a.code);
    if (answer)
        *answer = a;
    // The size the answer tells must be the stream's real size, checked here for the benefit of
    // the tests that go through this helper.
    std::vector<uint8_t> bytes = StreamBytes(destination.get());
    EXPECT_EQ(a.sizeTold, bytes.size());
    return bytes;
}

TEST(JpegPage, DecodesBaselineAndProgressiveBlocksToTheirLevels) {
    for (const uint8_t sof : {uint8_t{0xC0}, uint8_t{0xC2}}) {
        JpegRecipe recipe;
        recipe.sof = sof;
        // 21 by 13 needs 3 block columns and 2 block rows, with 5 samples of the last column and 5
        // rows of the last row inside the page; the decoder has to cut the rest off.
        recipe.width = 21;  // a partial block column
        recipe.height = 13;
        const DecodedJpeg decoded = DecodeForTest(BuildJpeg(recipe));
        ASSERT_EQ(decoded.samples.size(), 1u);
        EXPECT_EQ(decoded.samples[0], LevelsOf(recipe, 0, 21, 13)) << "frame marker " << int{sof};
    }
}

TEST(JpegPage, DecodesEveryComponentAtItsSampling) {
    JpegRecipe recipe;
    recipe.components = 3;
    recipe.sampling[0] = 0x22;  // 4:2:0
    recipe.width = 35;
    recipe.height = 19;
    // With 2x2 luma sampling a coded unit covers 16x16 samples, so 35 by 19 takes 3 x 2 = 6 units.
    // An interval of 2 puts restarts inside the scan, one of them in the middle of a row of units.
    recipe.restartInterval = 2;
    const DecodedJpeg decoded = DecodeForTest(BuildJpeg(recipe));
    ASSERT_EQ(decoded.samples.size(), 3u);
    EXPECT_EQ(decoded.samples[0], LevelsOf(recipe, 0, 35, 19));
    // The chroma extents round up: (35 + 1) / 2 = 18 and (19 + 1) / 2 = 10.
    EXPECT_EQ(decoded.samples[1], LevelsOf(recipe, 1, 18, 10));
    EXPECT_EQ(decoded.samples[2], LevelsOf(recipe, 2, 18, 10));
}

TEST(JpegPage, MapsAGreyPageThroughTheToneTableOfItsMean) {
    JpegRecipe recipe;
    const std::vector<uint8_t> file = BuildJpeg(recipe);
    const std::vector<uint8_t> levels = LevelsOf(recipe, 0, 24, 16);
    // Works out the mean from the recipe's levels, not from decoded samples, so the expected table
    // does not depend on the decoder under test.
    uint64_t sum = 0;
    for (uint8_t v : levels)
        sum += v;
    BYTE expected[256];
    BuildToneTable(150, 300, MeanGreyLevel(sum, 24 * 16), expected);
    BYTE table[256];
    PageAnswer answer;
    ASSERT_TRUE(JpegPageTable(file.data(), file.size(), Adjustment(150, 300), table, &answer));
    EXPECT_EQ(std::vector<uint8_t>(table, table + 256),
              std::vector<uint8_t>(expected, expected + 256));

    // Flat blocks at quantisation 8 come back exactly: the output is the table's levels.
    const DecodedJpeg out = DecodeForTest(Adjusted(file, Adjustment(150, 300)));
    // Guards the index below: the decoding helper leaves `samples` empty when it refuses a file.
    ASSERT_EQ(out.samples.size(), 1u);
    std::vector<uint8_t> mapped;
    for (uint8_t v : levels)
        mapped.push_back(expected[v]);
    EXPECT_EQ(out.samples[0], mapped);
}

TEST(JpegPage, MapsAColourPageThroughTheLevelTableOnRedGreenAndBlue) {
    JpegRecipe recipe;
    recipe.components = 3;
    const std::vector<uint8_t> file = BuildJpeg(recipe);
    BYTE table[256];
    PageAnswer answer;
    // The table comes from the engine itself, so this test covers how it is applied to colour, not
    // what it contains; the grey test compares the contents with BuildToneTable.
    ASSERT_TRUE(JpegPageTable(file.data(), file.size(), Adjustment(-200, 100), table, &answer));
    const DecodedJpeg out = DecodeForTest(Adjusted(file, Adjustment(-200, 100)));
    ASSERT_EQ(out.samples.size(), 3u);
    for (size_t i = 0; i < out.samples[0].size(); ++i) {
        // Turns a sample index into block coordinates on a page 24 samples wide: i = 200 is column
        // 8 of row 8, hence block (1, 1). One index serves the three components because none is
        // subsampled here.
        const int x = static_cast<int>(i % 24) / 8, y = static_cast<int>(i / 24) / 8;
        BYTE rgb[3], ycc[3];
        // Follows one block by hand: its levels to red, green and blue, each through the table,
        // then back to Y, Cb and Cr. The same integer conversions as the engine's are used, so the
        // match can be exact and needs no tolerance.
        jpeg::YccToRgb(recipe.level(0, x, y), recipe.level(1, x, y), recipe.level(2, x, y), rgb);
        jpeg::RgbToYcc(table[rgb[0]], table[rgb[1]], table[rgb[2]], ycc);
        ASSERT_EQ(out.samples[0][i], ycc[0]) << "Y at sample " << i;
        ASSERT_EQ(out.samples[1][i], ycc[1]) << "Cb at sample " << i;
        ASSERT_EQ(out.samples[2][i], ycc[2]) << "Cr at sample " << i;
    }
}

TEST(JpegPage, KeepsTheFrameTheRestartIntervalAndEverySegment) {
    JpegRecipe recipe;
    recipe.components = 3;
    recipe.sampling[0] = 0x21;
    // Identifiers other than the usual 1, 2, 3 show up in the frame comparison below if the writer
    // numbers the components itself.
    recipe.ids[0] = 7;
    recipe.ids[1] = 8;
    recipe.ids[2] = 9;
    recipe.restartInterval = 3;
    const std::vector<uint8_t> exif = JpegSegment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 1, 2, 3});
    // 65533 bytes is the most a segment can carry, since its 16-bit length also counts its own two
    // bytes.
    const std::vector<uint8_t> large = JpegSegment(0xE2, std::vector<uint8_t>(65533, 0x5A));
    const std::vector<uint8_t> comment = JpegSegment(0xFE, {'s', 'c', 'a', 'n'});
    recipe.extraSegments = {exif, large, comment};
    const std::vector<uint8_t> file = BuildJpeg(recipe);
    const std::vector<uint8_t> out = Adjusted(file, Adjustment(150, 300));

    // After SOI: the source's APP0, APP1, APP2 and COM, byte for byte, in order.
    std::vector<uint8_t> segments(
        file.begin() + 2, file.begin() + static_cast<std::ptrdiff_t>(FindJpegMarker(file, 0xDB)));
    // Must hold before the slice below, which would otherwise run past the end of `out`.
    ASSERT_GE(out.size(), segments.size() + 2);
    EXPECT_BYTES_EQ(std::vector<uint8_t>(out.begin() + 2, out.begin() + 2 + segments.size()),
                    segments);
    const size_t sof = FindJpegMarker(out, 0xC0);
    ASSERT_LT(sof, out.size());
    // Skips the marker and the length, two bytes each, and compares the 15 bytes that follow for
    // three components: 1 of precision, 2 of height, 2 of width, 1 for the count and 3 x 3 for
    // identifier, sampling and table selector.
    EXPECT_BYTES_EQ(std::vector<uint8_t>(out.begin() + sof + 4, out.begin() + sof + 19),
                    std::vector<uint8_t>(file.begin() + FindJpegMarker(file, 0xC0) + 4,
                                         file.begin() + FindJpegMarker(file, 0xC0) + 19));
    const size_t dri = FindJpegMarker(out, 0xDD);
    ASSERT_LT(dri, out.size());
    // The marker takes bytes 0 and 1, the length 2 and 3, and the interval 4 and 5 with the high
    // byte first, so an interval of 3 sits in byte 5.
    EXPECT_EQ(out[dri + 5], 3);
}

TEST(JpegPage, KeepsThousandsOfSegments) {
    JpegRecipe recipe;
    // Markers alternate between 0xEB and 0xFE, and each payload is the segment's own number, low
    // byte first: segment 300 holds 0x2C, 0x01. A lost, repeated or swapped segment therefore
    // changes the bytes.
    for (int i = 0; i < 3000; ++i)
        recipe.extraSegments.push_back(JpegSegment(
            i % 2 ? 0xFE : 0xEB, {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)}));
    const std::vector<uint8_t> file = BuildJpeg(recipe);
    const std::vector<uint8_t> out = Adjusted(file, Adjustment(0, 300));
    // The length of what lies between SOI and the first quantisation table, which in these files
    // is the run of kept segments.
    const size_t kept = FindJpegMarker(file, 0xDB) - 2;
    ASSERT_GE(out.size(), kept + 2);
    EXPECT_BYTES_EQ(
        std::vector<uint8_t>(out.begin() + 2, out.begin() + 2 + static_cast<std::ptrdiff_t>(kept)),
        std::vector<uint8_t>(file.begin() + 2,
                             file.begin() + 2 + static_cast<std::ptrdiff_t>(kept)));
}

TEST(JpegPage, WritesAProgressiveSourceAsBaseline) {
    JpegRecipe recipe;
    recipe.sof = 0xC2;
    const std::vector<uint8_t> out = Adjusted(BuildJpeg(recipe), Adjustment(0, 200));
    // The search answers the file's size when a marker is absent, so "less than the size" means
    // found and "equal to it" means not there.
    EXPECT_LT(FindJpegMarker(out, 0xC0), out.size());
    EXPECT_EQ(FindJpegMarker(out, 0xC2), out.size());
}

// The same page gives the same bytes in every build: the transforms, the conversions and the
// Huffman tables are integer arithmetic with ties broken one way.
TEST(JpegPage, WritesTheSameBytesInEveryBuild) {
    JpegRecipe recipe;
    recipe.components = 3;
    recipe.sampling[0] = 0x22;
    recipe.width = 45;
    recipe.height = 29;
    // Levels stay within 28 to 228, so none needs clamping to a byte: c = 1, bx = 2, by = 1 gives
    // 106 + 31 + 17 = 154, and 128 + 154 - 100 = 182.
    recipe.level = [](int c, int bx, int by) {
        return 128 + ((bx * 53 + by * 31 + c * 17) % 201) - 100;
    };
    const std::vector<uint8_t> colour = Adjusted(BuildJpeg(recipe), Adjustment(150, 300));
    // The grey run keeps the rest of the recipe, the 0x22 sampling included.
    recipe.components = 1;
    const std::vector<uint8_t> grey = Adjusted(BuildJpeg(recipe), Adjustment(0, -500));
    // Sizes and digests are pinned values: a change to the transform, the quantiser, the Huffman
    // tables or the order of segments can move them even when the picture looks the same.
    EXPECT_EQ(colour.size(), 434u);
    EXPECT_EQ(JpegDigest(colour), 6658514468752349740ull);
    EXPECT_EQ(grey.size(), 183u);
    EXPECT_EQ(JpegDigest(grey), 7839961112205078616ull);
}

TEST(JpegPage, LooksLikeJpegTakesTheStartOfInterchange) {
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
    const uint8_t bitmap[] = {'B', 'M', 0, 0};
    // Three bytes are enough to decide and two are not, even when those two are SOI. A null
    // pointer is answered with false although the size given is 4.
    EXPECT_TRUE(LooksLikeJpeg(jpeg, 3));
    EXPECT_FALSE(LooksLikeJpeg(jpeg, 2));
    EXPECT_FALSE(LooksLikeJpeg(bitmap, 4));
    EXPECT_FALSE(LooksLikeJpeg(nullptr, 4));
}

TEST(JpegPage, RefusesACropAndFailsWithoutADestination) {
    const std::vector<uint8_t> file = BuildJpeg(JpegRecipe());
    ComPtr<IStream> destination = EmptyStream();
    PageAnswer answer = AdjustJpegPage(file.data(), file.size(), destination.get(),
                                       Adjustment(10, 10, Crop{0, 0, 8, 8}));
    // Both calls answer E_INVALIDARG, so the code alone does not tell a refusal from a failure;
    // the kind of answer has to be checked too.
    EXPECT_TRUE(answer.IsRefused());
    EXPECT_HR_EQ(answer.code, E_INVALIDARG);
    answer = AdjustJpegPage(file.data(), file.size(), nullptr, Adjustment(10, 10));
    EXPECT_TRUE(answer.IsFailed());
    EXPECT_HR_EQ(answer.code, E_INVALIDARG);
    // The refused crop must leave its destination untouched; the second call was given none.
    EXPECT_EQ(StreamSize(destination.get()), 0u);
}

// A destination that fails: the answer is a failure with the bytes that reached it, and the
// growth the writer added is given back.
TEST(JpegPage, FailsWithWhatReachedAFailingDestination) {
    JpegRecipe recipe;
    // A file of more than one writer block.
    recipe.extraSegments = {JpegSegment(0xE2, std::vector<uint8_t>(65533, 0x5A)),
                            JpegSegment(0xE2, std::vector<uint8_t>(65533, 0xA5))};
    const std::vector<uint8_t> file = BuildJpeg(recipe);
    // The output of an undisturbed run, against which the cut-off one is compared at the end.
    const std::vector<uint8_t> whole = Adjusted(file, Adjustment(150, 300));
    // The two large segments alone take 2 x 65537 bytes, which puts the output past 64 KB.
    ASSERT_GT(whole.size(), 64u * 1024);

    // The Write fails: nothing reached the destination, and its growth is given back.
    ComPtr<FaultyStream> failing = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(failing);
    failing->FailNth(StreamOp::Write, 1, kWriteFault);
    PageAnswer answer =
        AdjustJpegPage(file.data(), file.size(), failing.get(), Adjustment(150, 300));
    EXPECT_TRUE(answer.IsFailed());
    EXPECT_HR_EQ(answer.code, kWriteFault);
    EXPECT_EQ(answer.sizeTold, 0u);
    EXPECT_EQ(StreamSize(failing->inner()), 0u);
    // One reference is the test's own pointer: the failed call has released whatever it took on
    // the destination.
    EXPECT_EQ(failing->References(), 1u);

    // The Write stores 1000 bytes and says so: the medium is full, those bytes are told.
    ComPtr<FaultyStream> full = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(full);
    full->ShortWriteNth(1, 1000);
    answer = AdjustJpegPage(file.data(), file.size(), full.get(), Adjustment(150, 300));
    EXPECT_TRUE(answer.IsFailed());
    EXPECT_HR_EQ(answer.code, STG_E_MEDIUMFULL);
    EXPECT_EQ(answer.sizeTold, 1000u);
    // Exactly the stored bytes remain, so growth made ahead of the write has been trimmed back to
    // 1000.
    EXPECT_EQ(StreamSize(full->inner()), 1000u);
    EXPECT_BYTES_EQ(StreamBytes(full->inner()),
                    std::vector<uint8_t>(whole.begin(), whole.begin() + 1000));
}

}  // namespace
