// One page's strips or tiles decoded, adjusted and encoded again, in the page's own
// compression and predictor: the grey tone table (its mean over the page's pixels, on the
// displayed levels), or the colour level table on red, green and blue (an extra sample kept);
// for 16-bit samples the same through the 16-bit rule (engine/sixteen_bit_levels.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/adjustment.h"
#include "engine/byte_builder.h"
#include "engine/heap_buffer.h"
#include "engine/tiff/tiff_codecs.h"
#include "engine/tiff/tiff_layout.h"
#include "engine/tiff/tiff_verdict.h"

// What the writer puts for each strip or tile of a page.
class TiffChunkSource {
  public:
    virtual ~TiffChunkSource() = default;
    // Appends chunk `index`'s bytes; false if the builder's allocation is refused.
    virtual bool Put(uint32_t index, ByteBuilder& out) = 0;
};

class TiffPagePixels final : public TiffChunkSource {
  public:
    TiffPagePixels(const TiffSource& source, const TiffPage& page, LzwTables& lzw)
        : source_(source), page_(page), lzw_(lzw) {}

    // Decodes every chunk (a refusal names the codec's check) and maps the samples.
    TiffVerdict DecodeAndAdjust(const Adjustment& adjustment);
    bool Put(uint32_t index, ByteBuilder& out) override;

  private:
    uint64_t ChunkBytes(uint32_t index) const {
        return page_.ChunkRowBytes() * page_.ChunkRows(index);
    }
    TiffVerdict Decode(uint32_t index, BYTE* to);
    // The predictor's differencing undone after decoding, or applied before encoding.
    void Predict(BYTE* chunk, size_t rowBytes, size_t rows, bool undo) const;
    TiffVerdict Adjust8(const Adjustment& adjustment);
    TiffVerdict Adjust16(const Adjustment& adjustment);

    const TiffSource& source_;
    const TiffPage& page_;
    LzwTables& lzw_;
    HeapBuffer pixels_;
    HeapBuffer chunkAt_;  // uint64_t per chunk: where its decoded bytes begin in pixels_
};
