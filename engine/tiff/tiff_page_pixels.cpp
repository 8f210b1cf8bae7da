/*
 * Decodes the chunks of a page into one block, maps their samples through a level table and
 * encodes them again on demand. DecodeAndAdjust must succeed before Put is called: it fills
 * chunkAt_ with where each chunk begins in pixels_, and the later steps find their chunks through
 * it. Grey pages take their table from the page's mean, so every chunk is decoded before any
 * sample is changed; colour pages need only the adjustment's terms. 16-bit samples stay in the
 * file's byte order throughout.
 */
#include "engine/tiff/tiff_page_pixels.h"

#include <cstring>

#include "engine/colour_matrix_path.h"
#include "engine/grey_tone_table.h"
#include "engine/sixteen_bit_levels.h"
#include "engine/tiff/tiff_deflate.h"

namespace {

bool IsDeflate(uint32_t compression) {
    return compression == tiff_compression::kDeflate ||
           compression == tiff_compression::kOldDeflate;
}

// The 16-bit samples of `width` pixels of one sample in `rows` rows `stride` bytes apart,
// added up (exact: below 2^45).
// The sum of the samples' high bytes: the 16-bit rule's grey table stands on the 8-bit one.
uint64_t SumHighBytes16(const BYTE* pixels, size_t stride, size_t width, size_t rows,
                        TiffOrder order) {
    uint64_t sum = 0;
    for (size_t r = 0; r < rows; ++r)
        for (size_t x = 0; x < width; ++x)
            sum += order.U16(pixels + r * stride + 2 * x) >> 8;
    return sum;
}

}  // namespace

TiffVerdict TiffPagePixels::DecodeAndAdjust(const Adjustment& adjustment) {
    // The layout bounded the decoded pixels by the page cap, so these sizes fit.
    if (!chunkAt_.Allocate((size_t{page_.chunks} + 1) * sizeof(uint64_t)))
        return TiffVerdict::OutOfMemory();
    // Running sums with one entry more than there are chunks: sizes 300, 300 and 100 give 0, 300,
    // 600, 700. Chunk i begins at at[i], and the last entry is the total size.
    uint64_t* at = reinterpret_cast<uint64_t*>(chunkAt_.get());
    at[0] = 0;
    for (uint32_t i = 0; i < page_.chunks; ++i)
        at[i + 1] = at[i] + ChunkBytes(i);
    if (!pixels_.Allocate(at[page_.chunks] ? static_cast<size_t>(at[page_.chunks]) : 1))
        return TiffVerdict::OutOfMemory();
    // The tables belong to the caller; they are asked for only when this page is LZW, and before
    // Decode or Encode uses them.
    if (page_.compression == tiff_compression::kLzw && !lzw_.Allocate())
        return TiffVerdict::OutOfMemory();
    for (uint32_t i = 0; i < page_.chunks; ++i) {
        const TiffVerdict decoded = Decode(i, pixels_.get() + at[i]);
        if (!decoded.Ok())
            return decoded;
    }
    return page_.bits == 16 ? Adjust16(adjustment) : Adjust8(adjustment);
}

void TiffPagePixels::Predict(BYTE* chunk, size_t rowBytes, size_t rows, bool undo) const {
    // Predictor 2 is horizontal differencing; with any other value the bytes are left alone.
    if (page_.predictor != 2)
        return;
    if (page_.bits == 16)
        (undo ? UndoHorizontalPredictor16 : ApplyHorizontalPredictor16)(
            chunk, rowBytes, rows, page_.samples, source_.order);
    else
        (undo ? UndoHorizontalPredictor8 : ApplyHorizontalPredictor8)(chunk, rowBytes, rows,
                                                                      page_.samples);
}

TiffVerdict TiffPagePixels::Decode(uint32_t index, BYTE* to) {
    const BYTE* in = source_.file + source_.Value(page_.offsets, index);
    const size_t inBytes = source_.Value(page_.byteCounts, index);
    const size_t rowBytes = static_cast<size_t>(page_.ChunkRowBytes());
    const size_t rows = page_.ChunkRows(index);
    const size_t bytes = rowBytes * rows;
    const char* refused = nullptr;
    if (page_.compression == tiff_compression::kNone) {
        // Too few bytes are refused, as the copy would read past the chunk; bytes beyond the rows
        // are ignored.
        if (inBytes < bytes)
            refused = "uncompressed strip or tile shorter than its rows";
        else
            std::memcpy(to, in, bytes);
    } else if (page_.compression == tiff_compression::kPackBits) {
        refused = DecodePackBits(in, inBytes, to, rowBytes, rows);
    } else if (IsDeflate(page_.compression)) {
        const TiffVerdict inflated = InflateChunk(in, inBytes, to, bytes);
        if (!inflated.Ok())
            return inflated;
    } else {
        // Every compression not named above is taken for LZW, so a new one needs its own branch
        // here and in Put.
        refused = lzw_.Decode(in, inBytes, to, bytes);
    }
    if (refused)
        return TiffVerdict::Corrupt(refused);
    Predict(to, rowBytes, rows, true);
    return TiffVerdict::Go();
}

TiffVerdict TiffPagePixels::Adjust8(const Adjustment& adjustment) {
    const uint64_t* at = reinterpret_cast<const uint64_t*>(chunkAt_.get());
    const size_t total = static_cast<size_t>(at[page_.chunks]);
    BYTE* pixels = pixels_.get();
    BYTE table[256];
    if (page_.kind == TiffPageKind::kGrey) {
        // The mean over the page's own pixels: a tile's columns and rows past the page's edges
        // do not count.
        uint64_t sum = 0;
        // With 64-pixel tiles on a page 100 pixels wide, the second tile of a row adds only 36
        // columns, so the sum covers exactly width times length pixels.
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
        // A min-is-white level is turned into its displayed one, mapped and turned back: stored 55
        // is displayed as 200, and if the tone for 200 is 210 the table holds 45.
        for (int v = 0; v < 256; ++v)
            table[v] = page_.minIsWhite ? static_cast<BYTE>(255 - tone[255 - v]) : tone[v];
        // The whole block is mapped, a tile's part beyond the page's edges too; that part is left
        // out of the mean alone.
        MapLevels(pixels, pixels, total, table);
        return TiffVerdict::Go();
    }
    BuildColourLevelTable(ColourMatrixTermsFor(adjustment.brightness, adjustment.contrast), table);
    if (page_.samples == 3) {
        MapLevels(pixels, pixels, total, table);
        return TiffVerdict::Go();
    }
    // Four samples a pixel remain here; rows hold whole pixels, so the steps of four stay aligned
    // across rows and chunks.
    for (size_t i = 0; i + 4 <= total; i += 4) {
        pixels[i] = table[pixels[i]];
        pixels[i + 1] = table[pixels[i + 1]];
        pixels[i + 2] = table[pixels[i + 2]];
    }
    return TiffVerdict::Go();
}

// The 16-bit rule (engine/sixteen_bit_levels.h), on samples in the file's byte order.
TiffVerdict TiffPagePixels::Adjust16(const Adjustment& adjustment) {
    const uint64_t* at = reinterpret_cast<const uint64_t*>(chunkAt_.get());
    const size_t samples = static_cast<size_t>(at[page_.chunks] / 2);
    BYTE* pixels = pixels_.get();
    const TiffOrder order = source_.order;
    HeapBuffer tableBlock;
    if (!tableBlock.Allocate(kSixteenBitLevels * sizeof(uint16_t)))
        return TiffVerdict::OutOfMemory();
    uint16_t* table = reinterpret_cast<uint16_t*>(tableBlock.get());
    size_t step = 1;  // every sample, or red, green and blue of four
    if (page_.kind == TiffPageKind::kGrey) {
        uint64_t sum = 0;
        for (uint32_t i = 0; i < page_.chunks; ++i)
            sum += SumHighBytes16(pixels + at[i], static_cast<size_t>(page_.ChunkRowBytes()),
                                  page_.VisibleWidth(i), page_.VisibleRows(i), order);
        const uint64_t count = uint64_t{page_.width} * page_.length;
        if (page_.minIsWhite)
            sum = 255 * count - sum;  // the high byte of 65,535 - v is 255 - v's
        BYTE eight[256];
        BuildToneTable(adjustment.brightness, adjustment.contrast,
                       MeanGreyLevel(sum, static_cast<LONG>(count)), eight);
        BuildSixteenBitToneTable(eight, table);
        if (page_.minIsWhite) {
            // Stored levels through the table on the displayed ones, in place: pairs swapped.
            for (size_t v = 0; v < kSixteenBitLevels / 2; ++v) {
                // Both new values are computed before either is stored, since each needs the
                // other's old entry. For v = 0, entry 0 becomes 65535 minus the old entry 65535,
                // and the reverse. The loop stops at half because a second swap would undo the
                // first.
                const uint16_t low = static_cast<uint16_t>(65535 - table[65535 - v]);
                const uint16_t high = static_cast<uint16_t>(65535 - table[v]);
                table[v] = low;
                table[65535 - v] = high;
            }
        }
    } else {
        BuildSixteenBitLevelTable(ColourMatrixTermsFor(adjustment.brightness, adjustment.contrast),
                                  table);
        step = page_.samples == 4 ? 4 : 1;
    }
    // With a step of 4, samples 0, 1 and 2 are mapped, 3 is kept and 4 comes next; with a step of
    // 1 the inner loop runs once and every sample is mapped.
    for (size_t i = 0; i < samples; i += step)
        for (size_t k = 0; k < (step == 4 ? 3 : 1) && i + k < samples; ++k) {
            BYTE* sample = pixels + 2 * (i + k);
            order.Put16(sample, table[order.U16(sample)]);
        }
    return TiffVerdict::Go();
}

// Call it at most once for a chunk: with predictor 2 the encoding may leave differences in
// pixels_, and a second call would difference them again.
bool TiffPagePixels::Put(uint32_t index, ByteBuilder& out) {
    const uint64_t* at = reinterpret_cast<const uint64_t*>(chunkAt_.get());
    BYTE* chunk = pixels_.get() + at[index];
    const size_t rowBytes = static_cast<size_t>(page_.ChunkRowBytes());
    const size_t rows = page_.ChunkRows(index);
    if (page_.compression == tiff_compression::kNone)
        return out.Append(chunk, rowBytes * rows);
    if (page_.compression == tiff_compression::kPackBits)
        return EncodePackBits(chunk, rowBytes, rows, out);
    // The adjusted samples are not read again once encoded: differenced in place.
    Predict(chunk, rowBytes, rows, false);
    if (IsDeflate(page_.compression))
        return DeflateChunk(chunk, rowBytes * rows, out);
    return lzw_.Encode(chunk, rowBytes * rows, out);
}
