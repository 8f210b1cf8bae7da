// PNG files made for the PNG form's tests: chunks with their CRCs, rows deflated by zlib, and
// a few page kinds with patterns of their own. Test code: std::vector is fine here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png_test {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& bytes, uint32_t value);
// One chunk: length, type, data, CRC (`crcDelta` added to the right CRC, to spoil it).
Bytes Chunk(const char* type, const Bytes& data, uint32_t crcDelta = 0);
Bytes Ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour, uint8_t interlace = 0);
// The signature followed by `chunks`.
Bytes File(const std::vector<Bytes>& chunks);
// zlib's stream of `raw` at `level`.
Bytes Deflated(const Bytes& raw, int level = 6);

// A page's rows before filtering: filter byte 0, then `rowBytes` bytes of a pattern seeded by
// `seed`, for `rows` rows (the caller gives the geometry).
Bytes PatternRows(uint32_t rows, size_t rowBytes, uint32_t seed);

// A whole non-interlaced page of `colour` type and `depth`, `width` x `height`, pattern rows,
// PLTE of 256 entries for palette pages; `extra` chunks before IDAT; image data split into
// IDAT chunks of at most `idatPiece` bytes.
struct PageRecipe {
    uint32_t width = 16;
    uint32_t height = 8;
    uint8_t depth = 8;
    uint8_t colour = 2;
    uint32_t seed = 1;
    std::vector<Bytes> extra;
    size_t idatPiece = 1 << 20;
};
Bytes Page(const PageRecipe& recipe);
size_t RowBytes(uint32_t width, uint8_t depth, uint8_t colour);

// The chunks of a PNG file, in order: type and data (the file is trusted to be whole).
struct ReadChunk {
    std::string type;
    Bytes data;
};
std::vector<ReadChunk> Chunks(const Bytes& file);
// The inflated IDAT data of a non-interlaced file, unfiltered: rows of `rowBytes` bytes
// without filter bytes; `step` is the filters' distance (bytes per pixel, at least 1).
Bytes Rows(const Bytes& file, size_t rowBytes, unsigned step);

}  // namespace png_test
