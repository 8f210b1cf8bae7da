/*
 * Builds small PNG pages in memory, each paired with a name. Plain pages come from a recipe handed
 * to the test helpers; interlaced ones are assembled here pass by pass, because their rows must be
 * laid out in Adam7 order before deflating.
 */
#include "fuzz/png_seeds.h"

#include "tests/png/png_test_files.h"

namespace {

using png_test::Bytes;
using png_test::Chunk;

// An Adam7 page: each pass's rows of pattern bytes, in one stream.
Bytes Interlaced(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour) {
    // Each row holds first column, first row, column step and row step.
    static const uint32_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    Bytes raw;
    for (const auto& p : kPass) {
        // Rounds up, so 11 columns from column 4 in steps of 8 give 1; the comparison stops the
        // unsigned subtraction wrapping on narrow pages.
        const uint32_t w = width > p[0] ? (width - p[0] + p[2] - 1) / p[2] : 0;
        const uint32_t h = height > p[1] ? (height - p[1] + p[3] - 1) / p[3] : 0;
        // An empty pass adds no bytes, not even filter bytes: at height 3 the third pass, starting
        // at row 4, is skipped.
        if (w && h) {
            const Bytes rows =
                png_test::PatternRows(h, png_test::RowBytes(w, depth, colour), w + h);
            raw.insert(raw.end(), rows.begin(), rows.end());
        }
    }
    return png_test::File({png_test::Ihdr(width, height, depth, colour, 1),
                           Chunk("IDAT", png_test::Deflated(raw)), Chunk("IEND", {})});
}

}  // namespace

// make_corpus uses the names as file names, so a duplicate would overwrite an earlier seed.
std::vector<PngSeed> PngSeedFiles() {
    std::vector<PngSeed> seeds;
    const struct {
        const char* name;
        uint8_t colour, depth;
    } kinds[] = {{"grey8", 0, 8},       {"grey16", 0, 16},       {"grey1", 0, 1},
                 {"grey2", 0, 2},       {"rgb8", 2, 8},          {"rgb16", 2, 16},
                 {"palette8", 3, 8},    {"palette4", 3, 4},      {"palette1", 3, 1},
                 {"grey_alpha8", 4, 8}, {"grey_alpha16", 4, 16}, {"rgba8", 6, 8},
                 {"rgba16", 6, 16}};
    for (const auto& kind : kinds) {
        png_test::PageRecipe recipe;
        recipe.width = 9;
        recipe.height = 5;
        recipe.colour = kind.colour;
        recipe.depth = kind.depth;
        seeds.push_back({kind.name, png_test::Page(recipe)});
    }
    png_test::PageRecipe chunks;
    // For RGB, bKGD and tRNS carry three 16-bit samples. The case of a chunk type's fourth letter
    // marks whether it is safe to copy: prvT is not, saFe is.
    chunks.extra = {Chunk("gAMA", {0, 0, 0xB1, 0x8F}), Chunk("bKGD", {0, 1, 0, 2, 0, 3}),
                    Chunk("tRNS", {0, 9, 0, 8, 0, 7}), Chunk("prvT", {1}), Chunk("saFe", {2})};
    seeds.push_back({"rgb8_chunks", png_test::Page(chunks)});
    png_test::PageRecipe split;
    split.idatPiece = 7;
    seeds.push_back({"rgb8_split", png_test::Page(split)});
    png_test::PageRecipe palette;
    palette.colour = 3;
    // With a palette, tRNS holds one alpha byte per entry from entry 0, and bKGD is an index.
    palette.extra = {Chunk("tRNS", {0, 10, 200}), Chunk("bKGD", {4})};
    seeds.push_back({"palette8_chunks", png_test::Page(palette)});
    seeds.push_back({"rgb8_interlaced", Interlaced(11, 9, 8, 2)});
    seeds.push_back({"grey16_interlaced", Interlaced(5, 3, 16, 0)});
    // Colour type 3 requires a PLTE chunk, which Interlaced never writes.
    seeds.push_back({"palette2_interlaced_no_plte", Interlaced(13, 7, 2, 3)});
    return seeds;
}
