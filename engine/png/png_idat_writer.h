// Deflates a page's filtered rows into IDAT chunks appended to a file made in memory.
//
// zlib at the caller's level (kLevels in turn while the data comes out too large: see
// png_write.cpp) with the Z_FILTERED strategy, a 32 KiB window and memLevel 8, after libpng's
// default adaptive filter choice (png_filters.h). libpng's own default is level 6: level 4
// matches lazily as 6 does but follows shorter hash chains, which on scanned pages takes half
// the time or less for files within a few percent of level 6's, but on drawn pages of flat
// areas comes out a quarter larger (docs/platforms.md has the figures); levels 1 to 3 match
// greedily and come out a fifth larger. IDAT chunks of 64 KiB.
#pragma once

#include <cstddef>

#include <zlib.h>

#include "engine/byte_builder.h"
#include "engine/heap_buffer.h"
#include "platform/com_api.h"

class PngIdatWriter {
  public:
    static constexpr size_t kChunkData = 64 * 1024;
    // The levels tried in turn (png_write.cpp): the fast one, libpng's default, the best.
    static constexpr int kLevels[] = {4, 6, 9};

    PngIdatWriter(ByteBuilder* file, int level) : file_(file), level_(level) {}
    ~PngIdatWriter();
    PngIdatWriter(const PngIdatWriter&) = delete;
    PngIdatWriter& operator=(const PngIdatWriter&) = delete;

    // E_OUTOFMEMORY when the chunk block or zlib's memory is refused.
    HRESULT Start();
    // Deflates `count` bytes; full chunks go to the file.
    HRESULT Add(const BYTE* bytes, size_t count);
    // Ends the stream and appends the last chunk.
    HRESULT Finish();

  private:
    HRESULT Deflate(int flush);
    HRESULT AppendChunk();

    ByteBuilder* file_;
    int level_;
    HeapBuffer chunk_;
    z_stream stream_;
    bool live_ = false;
};
