/*
 * Builds the level tables for a page and applies them to its samples, palette or colour key. The
 * order matters: a grey page's table depends on the mean of its samples, so BuildPngTables must
 * see the unfiltered data before MapPngSamples overwrites it. The functions that visit rows do so
 * pass by pass, stepping over the filter byte in front of each row. Palette pages keep their
 * indices, which CheckPaletteIndices tests against the number of entries.
 */
#include "engine/png/png_levels.h"

#include "engine/colour_matrix_path.h"
#include "engine/grey_tone_table.h"
#include "engine/png/png_format.h"
#include "engine/sixteen_bit_levels.h"

namespace {

bool IsGrey(PngColour colour) {
    return colour == PngColour::kGrey || colour == PngColour::kGreyAlpha;
}
bool HasAlpha(PngColour colour) {
    return colour == PngColour::kGreyAlpha || colour == PngColour::kRgba;
}

// The sum of the grey samples of every pass (every pixel once): 8-bit samples, or the high
// bytes of 16-bit ones (the 16-bit rule's tone table stands on the 8-bit one).
uint64_t SumGreySamples(const PngHeader& header, const BYTE* image) {
    const unsigned channels = header.Channels();
    uint64_t sum = 0;
    for (int p = 0; p < header.passCount; ++p) {
        const PngPass& pass = header.passes[p];
        for (uint32_t r = 0; r < pass.rows; ++r) {
            const BYTE* row =
                image + pass.offset + static_cast<size_t>(r) * (pass.rowBytes + 1) + 1;
            // With a single 8-bit channel the row is nothing but grey samples, so it can be summed
            // as a block; the other cases must step over alpha or low bytes.
            if (header.bitDepth == 8 && channels == 1) {
                sum += SumGreyLevels(row, pass.rowBytes, pass.rowBytes, 1);
            } else if (header.bitDepth == 8) {
                for (uint32_t x = 0; x < pass.width; ++x)
                    sum += row[static_cast<size_t>(x) * channels];
            } else {
                // PNG stores 16-bit samples high byte first, so a step of two bytes per channel
                // lands on the high byte of each grey sample. With alpha that is every fourth
                // byte.
                for (uint32_t x = 0; x < pass.width; ++x)
                    sum += row[static_cast<size_t>(x) * channels * 2];
            }
        }
    }
    return sum;
}

}  // namespace

HRESULT BuildPngTables(const PngHeader& header, const BYTE* image, const Adjustment& adjustment,
                       PngTables* tables) {
    const bool sixteen = header.bitDepth == 16;
    // Only 16-bit pages get this block. For other depths table16 below must not be used.
    if (sixteen && !tables->sixteen.Allocate(kSixteenBitLevels * sizeof(uint16_t)))
        return E_OUTOFMEMORY;
    uint16_t* table16 = reinterpret_cast<uint16_t*>(tables->sixteen.get());
    if (IsGrey(header.colour)) {
        if (header.bitDepth < 8)
            return S_OK;  // kept as they came: no table
        // The page cap keeps the count within a LONG.
        const LONG count = static_cast<LONG>(static_cast<uint64_t>(header.width) * header.height);
        const uint64_t sum = SumGreySamples(header, image);
        tables->mean = MeanGreyLevel(sum, count);
        // The 8-bit table is built for 16-bit pages too, and before the 16-bit one, which is
        // derived from it.
        BuildToneTable(adjustment.brightness, adjustment.contrast, tables->mean, tables->levels);
        if (sixteen)
            BuildSixteenBitToneTable(tables->levels, table16);
        return S_OK;
    }
    // RGB, RGBA and palette pages come here. Unlike grey, the 16-bit table is built from the terms
    // themselves, not from the 8-bit table. A palette page is never 16-bit, so it gets the 8-bit
    // table alone.
    const ColourMatrixTerms terms =
        ColourMatrixTermsFor(adjustment.brightness, adjustment.contrast);
    BuildColourLevelTable(terms, tables->levels);
    if (sixteen)
        BuildSixteenBitLevelTable(terms, table16);
    return S_OK;
}

// Needs a depth of 8 or 16 and the tables built for this same header: any depth other than 8 falls
// to the last branch, which reads the 16-bit table. It must run once per page, since a second run
// would map levels already mapped.
void MapPngSamples(const PngHeader& header, BYTE* image, const PngTables& tables) {
    const unsigned channels = header.Channels();
    // Alpha is the last channel of a pixel, so leaving it out of the count is enough to keep it:
    // RGBA maps 3 of 4 samples, grey with alpha 1 of 2.
    const unsigned colours = HasAlpha(header.colour) ? channels - 1 : channels;
    const BYTE* table = tables.levels;
    const uint16_t* table16 = tables.Sixteen();
    for (int p = 0; p < header.passCount; ++p) {
        const PngPass& pass = header.passes[p];
        for (uint32_t r = 0; r < pass.rows; ++r) {
            BYTE* row = image + pass.offset + static_cast<size_t>(r) * (pass.rowBytes + 1) + 1;
            if (header.bitDepth == 8 && colours == channels) {
                MapLevels(row, row, pass.rowBytes, table);  // every byte a colour sample
            } else if (header.bitDepth == 8) {
                for (uint32_t x = 0; x < pass.width; ++x) {
                    BYTE* pixel = row + static_cast<size_t>(x) * channels;
                    for (unsigned c = 0; c < colours; ++c)
                        pixel[c] = table[pixel[c]];
                }
            } else {
                // For 16-bit RGBA the pixels lie 8 bytes apart; the samples at bytes 0, 2 and 4
                // are mapped and the alpha at byte 6 is left.
                for (uint32_t x = 0; x < pass.width; ++x) {
                    BYTE* pixel = row + static_cast<size_t>(x) * channels * 2;
                    for (unsigned c = 0; c < colours; ++c)
                        png_format::Store16(pixel + 2 * c,
                                            table16[png_format::Read16(pixel + 2 * c)]);
                }
            }
        }
    }
}

// Works in whole 2-byte samples, so an odd last byte is neither read nor written to out. On an
// 8-bit page the key 0x0080 becomes levels[128]; the test against 256 also keeps the index within
// the table.
void MapPngColourKey(const PngHeader& header, const BYTE* in, size_t bytes, const PngTables& tables,
                     BYTE* out) {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const uint16_t value = png_format::Read16(in + i);
        uint16_t mapped = value;
        if (header.bitDepth == 16)
            mapped = tables.Sixteen()[value];
        else if (header.bitDepth == 8 && value < 256)
            mapped = tables.levels[value];
        png_format::Store16(out + i, mapped);
    }
}

// Red, green and blue share one table, so the entries can be mapped as a plain run of bytes.
void MapPngPalette(const BYTE* in, size_t bytes, const PngTables& tables, BYTE* out) {
    for (size_t i = 0; i < bytes; ++i)
        out[i] = tables.levels[in[i]];
}

// Needs a depth of at most 8, which the header check ensures for palette pages; at 16, perByte
// would be 0 and the division would fail.
const char* CheckPaletteIndices(const PngHeader& header, const BYTE* image, unsigned entries) {
    const unsigned depth = header.bitDepth;
    if (entries >= (1u << depth))
        return nullptr;  // every index the depth can hold has an entry
    const unsigned perByte = 8 / depth;
    const unsigned mask = (1u << depth) - 1;
    for (int p = 0; p < header.passCount; ++p) {
        const PngPass& pass = header.passes[p];
        for (uint32_t r = 0; r < pass.rows; ++r) {
            const BYTE* row =
                image + pass.offset + static_cast<size_t>(r) * (pass.rowBytes + 1) + 1;
            for (uint32_t x = 0; x < pass.width; ++x) {
                // The leftmost pixel sits in the highest bits. At depth 2, pixel 5 is in byte 1
                // with shift 8 - 2 x (1 + 1) = 4. Padding bits after the last pixel are not looked
                // at, as x stops at the pass width.
                const unsigned shift = 8 - depth * (x % perByte + 1);
                if ((row[x / perByte] >> shift & mask) >= entries)
                    return "palette index past the palette";
            }
        }
    }
    return nullptr;
}
