// Deflates a page's filtered rows into IDAT chunks appended to a file made in memory.
//
// zlib level 6 with the Z_FILTERED strategy, a 32 KiB window and memLevel 8: libpng's defaults
// for filtered rows, so that a file re-encoded here keeps about the size of one libpng (or
// Pillow, which uses the same level and filters) wrote. IDAT chunks of 64 KiB.
#pragma once

#include <cstddef>

#include <zlib.h>

#include "engine/byte_builder.h"
#include "engine/heap_buffer.h"
#include "platform/com_api.h"

class PngIdatWriter {
  public:
    static constexpr size_t kChunkData = 64 * 1024;
    static constexpr int kLevel = 6;

    explicit PngIdatWriter(ByteBuilder* file) : file_(file) {}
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
    HeapBuffer chunk_;
    z_stream stream_;
    bool live_ = false;
};
