// The strip and tile codecs the engine reads and writes: PackBits, LZW (TIFF's: codes high bit
// first, the code width growing one code early), and the horizontal-differencing predictor.
//
// A decoder fills exactly the bytes its chunk declares: data that would decode past them, or
// ends short of them, is refused by a named check (the text returned; null when the chunk is
// whole). Bytes after the chunk's end (after LZW's end code, or after PackBits' last row) are
// ignored, as every reader ignores them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/byte_builder.h"
#include "engine/heap_buffer.h"
#include "engine/tiff/tiff_bytes.h"
#include "platform/com_api.h"

// The most bytes `inBytes` of a chunk can decode to in `compression` (none, PackBits, LZW or
// Deflate; 0 for others), so that a page whose tags declare more than its data can hold is
// refused before its pixels are allocated: PackBits repeats one byte at most 128 times for two;
// LZW, its codes' strings growing by one byte a code between clears, gives below 1,400 bytes a
// byte; Deflate below 1,032. With a few KiB for the smallest chunks.
uint64_t MostDecodedBytes(uint32_t compression, uint64_t inBytes);
// The most bytes the engine's encoders write for `rows` rows of `rowBytes` bytes in
// `compression` (none, PackBits, LZW or Deflate; 0 for others): PackBits adds a header byte to
// at most 128 literal bytes of a row; LZW writes at most one 12-bit code a byte, with its clear
// codes and end code; Deflate at most zlib's bound for its default window and memory level
// (stored blocks and the stream's header and check).
uint64_t MostEncodedBytes(uint32_t compression, uint64_t rowBytes, uint64_t rows);

// `rows` rows of `rowBytes` bytes, each row packed on its own: a run that reaches past its row
// is refused.
const char* DecodePackBits(const BYTE* in, size_t inBytes, BYTE* out, size_t rowBytes, size_t rows);
// Appends the rows packed, each on its own. False if the builder's allocation is refused.
bool EncodePackBits(const BYTE* rows, size_t rowBytes, size_t rowCount, ByteBuilder& out);

// LZW's working tables, allocated once for a file.
class LzwTables {
  public:
    bool Allocate();
    const char* Decode(const BYTE* in, size_t inBytes, BYTE* out, size_t outBytes);
    // Appends `bytes` of `in` as one LZW stream (clear code first, end code last).
    bool Encode(const BYTE* in, size_t bytes, ByteBuilder& out);

  private:
    HeapBuffer block_;
};

// Horizontal differencing on `rows` rows of `rowBytes` bytes of pixels of `samples` samples:
// Undo adds each sample to the one a pixel before it, Apply subtracts (going right to left).
// 16-bit samples are read and written in the file's byte order.
void UndoHorizontalPredictor8(BYTE* rows, size_t rowBytes, size_t rowCount, uint32_t samples);
void ApplyHorizontalPredictor8(BYTE* rows, size_t rowBytes, size_t rowCount, uint32_t samples);
void UndoHorizontalPredictor16(BYTE* rows, size_t rowBytes, size_t rowCount, uint32_t samples,
                               TiffOrder order);
void ApplyHorizontalPredictor16(BYTE* rows, size_t rowBytes, size_t rowCount, uint32_t samples,
                                TiffOrder order);
