// Valid PNG pages through the PNG form: each kind's samples through its table, the chunks kept,
// dropped or mapped, the image data however it is split, and a destination that fails.
#include <gtest/gtest.h>

#include <string>

#include "engine/colour_matrix_path.h"
#include "engine/grey_tone_table.h"
#include "engine/png/png_page.h"
#include "tests/png/png_test_files.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

using png_test::Bytes;
using png_test::Chunk;
using png_test::PageRecipe;

// EXPECT is used because gtest's ASSERT cannot return a value, so a failed run still hands back
// whatever reached the stream. Callers that index the result check its size first.
Bytes AdjustedOrFail(const Bytes& file, const Adjustment& adjustment) {
    ComPtr<IStream> destination = EmptyStream();
    const PageAnswer answer =
        AdjustPngPage(file.data(), file.size(), destination.get(), adjustment);
    EXPECT_TRUE(answer.IsAdjusted()) << "check " << (answer.check ? answer.check : "none") << ", "
                                     << test_printers::HResultText(answer.code);
    const Bytes out = StreamBytes(destination.get());
    EXPECT_EQ(answer.sizeTold, out.size());
    return out;
}

// The expected table comes from the engine's own builder, so these tests show which samples pass
// through it, not whether its 256 levels are right.
Bytes LevelTable(LONG brightness, LONG contrast) {
    BYTE table[256];
    BuildColourLevelTable(ColourMatrixTermsFor(brightness, contrast), table);
    return Bytes(table, table + 256);
}

std::vector<std::string> Types(const Bytes& file) {
    std::vector<std::string> types;
    for (const auto& chunk : png_test::Chunks(file))
        types.push_back(chunk.type);
    return types;
}

TEST(PngAdjustColour, EverySampleThroughTheLevelTableAndTheChunksKeptInOrder) {
    PageRecipe recipe;
    recipe.width = 40;
    recipe.height = 12;
    // The last two names differ in the case of their fourth letter, PNG's safe-to-copy bit. prvT
    // has a capital and must go once the image data changes; saFe has a small letter and must
    // stay.
    recipe.extra = {Chunk("gAMA", {0, 0, 0xB1, 0x8F}),
                    Chunk("pHYs", {0, 0, 0x5C, 0x46, 0, 0, 0x5C, 0x46, 1}),
                    Chunk("tEXt", {'S', 'o', 'u', 'r', 'c', 'e', 0, 's'}),
                    Chunk("bKGD", {0, 10, 0, 128, 0, 250}),
                    Chunk("prvT", {1, 2}),
                    Chunk("saFe", {3, 4})};
    const Bytes source = png_test::Page(recipe);
    const Bytes out = AdjustedOrFail(source, Adjustment(150, 300));
    EXPECT_EQ(Types(out), (std::vector<std::string>{"IHDR", "gAMA", "pHYs", "tEXt", "bKGD", "saFe",
                                                    "IDAT", "IEND"}));
    // 40 pixels of three 8-bit channels make 120 bytes a row, and the filters look 3 bytes back.
    const size_t rowBytes = png_test::RowBytes(40, 8, 2);
    const Bytes before = png_test::Rows(source, rowBytes, 3);
    const Bytes after = png_test::Rows(out, rowBytes, 3);
    ASSERT_EQ(after.size(), before.size());
    const Bytes table = LevelTable(150, 300);
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(after[i], table[before[i]]) << "sample " << i << " from " << int(before[i]);
    const auto chunks = png_test::Chunks(out);
    EXPECT_EQ(chunks[0].data, png_test::Chunks(source)[0].data);  // IHDR as it came
    // An RGB bKGD holds three 16-bit samples, high byte first. At depth 8 the value sits in the
    // low byte, so 0, 10 becomes 0, table[10] and the high bytes stay 0.
    EXPECT_EQ(chunks[4].data, (Bytes{0, table[10], 0, table[128], 0, table[250]}));  // bKGD
}

TEST(PngAdjustGrey, SamplesThroughTheToneTableFromTheMean) {
    PageRecipe recipe;
    recipe.colour = 0;
    recipe.width = 33;
    recipe.height = 9;
    const Bytes source = png_test::Page(recipe);
    const Bytes out = AdjustedOrFail(source, Adjustment(-200, 100));
    const Bytes before = png_test::Rows(source, 33, 1);
    const Bytes after = png_test::Rows(out, 33, 1);
    ASSERT_EQ(after.size(), before.size());
    BYTE table[256];
    // The mean is taken from the samples before the adjustment. Rows has removed the filter bytes,
    // so the 33-byte rows lie without gaps and the sum is divided by 33 * 9 = 297.
    BuildToneTable(-200, 100, MeanGreyLevel(SumGreyLevels(before.data(), 33, 33, 9), 33 * 9),
                   table);
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(after[i], table[before[i]]) << "pixel " << i;
}

TEST(PngAdjustAlpha, AlphaSamplesUnchanged) {
    PageRecipe recipe;
    recipe.colour = 6;
    const Bytes source = png_test::Page(recipe);
    const Bytes out = AdjustedOrFail(source, Adjustment(0, -500));
    const Bytes before = png_test::Rows(source, 64, 4);
    const Bytes after = png_test::Rows(out, 64, 4);
    ASSERT_EQ(after.size(), before.size());
    const Bytes table = LevelTable(0, -500);
    // Alpha is the last of a pixel's four bytes: 3, 7, 11 and so on. The count can run on across
    // rows because a row is 16 * 4 = 64 bytes, a multiple of 4.
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(after[i], i % 4 == 3 ? before[i] : table[before[i]]) << "byte " << i;
}

TEST(PngAdjustPalette, IndicesAsTheyCameAndThePaletteMapped) {
    PageRecipe recipe;
    recipe.colour = 3;
    recipe.extra = {Chunk("tRNS", {0, 128, 255}), Chunk("bKGD", {7}), Chunk("prvT", {1})};
    const Bytes source = png_test::Page(recipe);
    const Bytes out = AdjustedOrFail(source, Adjustment(150, 300));
    const auto in = png_test::Chunks(source);
    const auto made = png_test::Chunks(out);
    EXPECT_EQ(Types(out),
              (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "bKGD", "IDAT", "IEND"}));
    const Bytes table = LevelTable(150, 300);
    // Page puts PLTE straight after IHDR, so it is chunk 1 on both sides.
    for (size_t i = 0; i < in[1].data.size(); ++i)
        ASSERT_EQ(made[1].data[i], table[in[1].data[i]]) << "palette byte " << i;
    EXPECT_EQ(made[2].data, in[2].data);  // tRNS
    EXPECT_EQ(made[3].data, in[3].data);  // bKGD: the index
    // The positions differ by one because prvT, chunk 4 of the source, is dropped. The pixels are
    // indices, so mapping the palette recolours them without touching the compressed data.
    EXPECT_EQ(made[4].data, in[5].data);  // IDAT as it came
}

TEST(PngAdjustOneBit, GreyOneBitPagesComeBackAsTheyCame) {
    PageRecipe recipe;
    recipe.colour = 0;
    recipe.depth = 1;
    recipe.extra = {Chunk("prvT", {1})};
    const Bytes source = png_test::Page(recipe);
    // Comparing whole files covers prvT as well: the chunk that adjusted pages lose must survive
    // here.
    EXPECT_EQ(AdjustedOrFail(source, Adjustment(500, 500)), source);
}

TEST(PngAdjustSplit, ImageDataInThousandsOfPiecesGivesTheSameFile) {
    PageRecipe recipe;
    recipe.width = 64;
    recipe.height = 32;
    const Bytes whole = png_test::Page(recipe);
    // Each compressed byte gets a chunk of its own, so inflating has to carry its state across
    // chunk borders.
    recipe.idatPiece = 1;
    const Bytes pieces = png_test::Page(recipe);
    ASSERT_GT(png_test::Chunks(pieces).size(), 1000u);
    EXPECT_EQ(AdjustedOrFail(pieces, Adjustment(150, 300)),
              AdjustedOrFail(whole, Adjustment(150, 300)));
}

TEST(PngAdjustSixteen, SixteenBitSamplesKeepTheirDepth) {
    PageRecipe recipe;
    recipe.depth = 16;
    recipe.colour = 0;
    const Bytes source = png_test::Page(recipe);
    const Bytes out = AdjustedOrFail(source, Adjustment(150, 300));
    EXPECT_EQ(png_test::Chunks(out)[0].data, png_test::Chunks(source)[0].data);
    // 16 pixels of two bytes make 32 bytes a row, and the filters look 2 bytes back.
    EXPECT_EQ(png_test::Rows(out, 32, 2).size(), png_test::Rows(source, 32, 2).size());
}

// A destination whose first Write fails: the failure with the bytes it took (none), and the
// growth given back.
TEST(PngAdjustDestination, AFailingWriteIsAFailureWithTheGrowthGivenBack) {
    const Bytes source = png_test::Page({});
    ComPtr<IStream> inner = EmptyStream();
    ComPtr<FaultyStream> destination = FaultyStream::Create(inner.get());
    destination->FailNth(StreamOp::Write, 1, kWriteFault);
    const PageAnswer answer =
        AdjustPngPage(source.data(), source.size(), destination.get(), Adjustment(150, 300));
    EXPECT_TRUE(answer.IsFailed());
    EXPECT_HR_EQ(answer.code, kWriteFault);
    EXPECT_EQ(answer.sizeTold, 0u);
    // Measured on the inner stream, past the wrapper that injects the fault, so it shows what the
    // destination really holds.
    EXPECT_EQ(StreamSize(inner.get()), 0u);
}

}  // namespace
