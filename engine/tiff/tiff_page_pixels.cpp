#include "engine/tiff/tiff_page_pixels.h"

#include <cstring>

#include "engine/colour_matrix_path.h"
#include "engine/grey_tone_table.h"

TiffVerdict TiffPagePixels::DecodeAndAdjust(const Adjustment& adjustment) {
    // The layout bounded the decoded pixels by the page cap, so these sizes fit.
    if (!chunkAt_.Allocate((size_t{page_.chunks} + 1) * sizeof(uint64_t)))
        return TiffVerdict::OutOfMemory();
    uint64_t* at = reinterpret_cast<uint64_t*>(chunkAt_.get());
    at[0] = 0;
    for (uint32_t i = 0; i < page_.chunks; ++i)
        at[i + 1] = at[i] + ChunkBytes(i);
    if (!pixels_.Allocate(at[page_.chunks] ? static_cast<size_t>(at[page_.chunks]) : 1))
        return TiffVerdict::OutOfMemory();
    if (page_.compression == tiff_compression::kLzw && !lzw_.Allocate())
        return TiffVerdict::OutOfMemory();
    for (uint32_t i = 0; i < page_.chunks; ++i) {
        const TiffVerdict decoded = Decode(i, pixels_.get() + at[i]);
        if (!decoded.Ok())
            return decoded;
    }
    Adjust(adjustment);
    return TiffVerdict::Go();
}

TiffVerdict TiffPagePixels::Decode(uint32_t index, BYTE* to) {
    const BYTE* in = source_.file + source_.Value(page_.offsets, index);
    const size_t inBytes = source_.Value(page_.byteCounts, index);
    const size_t rowBytes = static_cast<size_t>(page_.ChunkRowBytes());
    const size_t rows = page_.ChunkRows(index);
    const size_t bytes = rowBytes * rows;
    const char* refused = nullptr;
    switch (page_.compression) {
        case tiff_compression::kNone:
            if (inBytes < bytes)
                refused = "uncompressed strip or tile shorter than its rows";
            else
                std::memcpy(to, in, bytes);
            break;
        case tiff_compression::kPackBits:
            refused = DecodePackBits(in, inBytes, to, rowBytes, rows);
            break;
        default:
            refused = lzw_.Decode(in, inBytes, to, bytes);
            if (!refused && page_.predictor == 2)
                UndoHorizontalPredictor8(to, rowBytes, rows, page_.samples);
            break;
    }
    return refused ? TiffVerdict::Corrupt(refused) : TiffVerdict::Go();
}

void TiffPagePixels::Adjust(const Adjustment& adjustment) {
    const uint64_t* at = reinterpret_cast<const uint64_t*>(chunkAt_.get());
    const size_t total = static_cast<size_t>(at[page_.chunks]);
    BYTE* pixels = pixels_.get();
    BYTE table[256];
    if (page_.kind == TiffPageKind::kGrey) {
        // The mean over the page's own pixels: a tile's columns and rows past the page's edges
        // do not count.
        uint64_t sum = 0;
        for (uint32_t i = 0; i < page_.chunks; ++i)
            sum += SumGreyLevels(pixels + at[i], static_cast<size_t>(page_.ChunkRowBytes()),
                                 page_.VisibleWidth(i), page_.VisibleRows(i));
        const uint64_t count = uint64_t{page_.width} * page_.length;
        // Min-is-white pages are adjusted on the levels as displayed: 255 - the stored level.
        if (page_.minIsWhite)
            sum = 255 * count - sum;
        BYTE tone[256];
        BuildToneTable(adjustment.brightness, adjustment.contrast,
                       MeanGreyLevel(sum, static_cast<LONG>(count)), tone);
        for (int v = 0; v < 256; ++v)
            table[v] = page_.minIsWhite ? static_cast<BYTE>(255 - tone[255 - v]) : tone[v];
        MapGreyLevels(pixels, pixels, total, table);
        return;
    }
    BuildColourLevelTable(ColourMatrixTermsFor(adjustment.brightness, adjustment.contrast), table);
    if (page_.samples == 3) {
        MapGreyLevels(pixels, pixels, total, table);
        return;
    }
    for (size_t i = 0; i + 4 <= total; i += 4) {
        pixels[i] = table[pixels[i]];
        pixels[i + 1] = table[pixels[i + 1]];
        pixels[i + 2] = table[pixels[i + 2]];
    }
}

bool TiffPagePixels::Put(uint32_t index, ByteBuilder& out) {
    const uint64_t* at = reinterpret_cast<const uint64_t*>(chunkAt_.get());
    BYTE* chunk = pixels_.get() + at[index];
    const size_t rowBytes = static_cast<size_t>(page_.ChunkRowBytes());
    const size_t rows = page_.ChunkRows(index);
    switch (page_.compression) {
        case tiff_compression::kNone:
            return out.Append(chunk, rowBytes * rows);
        case tiff_compression::kPackBits:
            return EncodePackBits(chunk, rowBytes, rows, out);
        default:
            // The adjusted pixels are not read again once encoded: differenced in place.
            if (page_.predictor == 2)
                ApplyHorizontalPredictor8(chunk, rowBytes, rows, page_.samples);
            return lzw_.Encode(chunk, rowBytes * rows, out);
    }
}
