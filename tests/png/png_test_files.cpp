/*
 * Builds PNG files from single bytes and takes them apart again, so that tests can compare samples
 * before and after an adjustment. On the way out, Page deflates pattern rows, cuts the stream into
 * IDAT chunks and has File join the chunks behind the signature. On the way back, Rows collects
 * the IDAT data found by Chunks, inflates it and undoes the filters. The functions share no state,
 * and the pattern depends on its arguments alone, so a recipe gives the same page on each call.
 */
#include "tests/png/png_test_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace png_test {

void Put32(Bytes& bytes, uint32_t value) {
    // Big-endian, as PNG stores its numbers. `shift` must be signed, since the loop ends when it
    // reaches -8.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

Bytes Chunk(const char* type, const Bytes& data, uint32_t crcDelta) {
    Bytes chunk;
    Put32(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, hence the 4 bytes skipped.
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(4 + data.size()));
    Put32(chunk, static_cast<uint32_t>(crc) + crcDelta);
    return chunk;
}

Bytes Ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour, uint8_t interlace) {
    Bytes data;
    Put32(data, width);
    Put32(data, height);
    data.insert(data.end(), {depth, colour, 0, 0, interlace});
    return Chunk("IHDR", data);
}

Bytes File(const std::vector<Bytes>& chunks) {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& chunk : chunks)
        file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

Bytes Deflated(const Bytes& raw, int level) {
    // `bound` is the buffer's capacity going into compress2 and the stream's real size coming out.
    uLongf bound = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(bound);
    compress2(out.data(), &bound, raw.data(), static_cast<uLong>(raw.size()), level);
    out.resize(bound);
    return out;
}

Bytes PatternRows(uint32_t rows, size_t rowBytes, uint32_t seed) {
    Bytes raw;
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t r = 0; r < rows; ++r) {
        raw.push_back(0);
        for (size_t i = 0; i < rowBytes; ++i) {
            // Unsigned arithmetic wraps by definition, so the pattern is the same everywhere. The
            // top four bits add noise of 0 to 15.
            state = state * 1103515245u + 12345u;
            // A gradient with some noise, like a scanned page.
            raw.push_back(static_cast<uint8_t>((i * 7 + r * 3) + (state >> 28)));
        }
    }
    return raw;
}

size_t RowBytes(uint32_t width, uint8_t depth, uint8_t colour) {
    const unsigned channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    // Rounds up to whole bytes: 33 one-bit pixels give (33 + 7) / 8 = 5.
    return (static_cast<size_t>(width) * channels * depth + 7) / 8;
}

Bytes Page(const PageRecipe& recipe) {
    std::vector<Bytes> chunks = {Ihdr(recipe.width, recipe.height, recipe.depth, recipe.colour)};
    if (recipe.colour == 3) {
        Bytes palette;
        for (int i = 0; i < 256; ++i)
            palette.insert(palette.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                           static_cast<uint8_t>(i / 2)});
        chunks.push_back(Chunk("PLTE", palette));
    }
    // After PLTE, because tRNS and bKGD must follow it on palette pages.
    chunks.insert(chunks.end(), recipe.extra.begin(), recipe.extra.end());
    const Bytes data = Deflated(PatternRows(
        recipe.height, RowBytes(recipe.width, recipe.depth, recipe.colour), recipe.seed));
    // `idatPiece` must be at least 1 for the loop to advance. With 10, a stream of 25 bytes is cut
    // into 10, 10 and 5.
    for (size_t at = 0; at < data.size(); at += recipe.idatPiece)
        chunks.push_back(Chunk(
            "IDAT",
            Bytes(data.begin() + at, data.begin() + std::min(data.size(), at + recipe.idatPiece))));
    chunks.push_back(Chunk("IEND", {}));
    return File(chunks);
}

std::vector<ReadChunk> Chunks(const Bytes& file) {
    std::vector<ReadChunk> chunks;
    // 12 bytes are a chunk without data, so an IEND that ends the file is still read.
    for (size_t at = 8; at + 12 <= file.size();) {
        // The top byte is widened first because shifting 128 or more by 24 would overflow int.
        const uint32_t length = static_cast<uint32_t>(file[at]) << 24 | file[at + 1] << 16 |
                                file[at + 2] << 8 | file[at + 3];
        ReadChunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
        chunk.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
        chunks.push_back(chunk);
        at += 12 + length;
    }
    return chunks;
}

Bytes Rows(const Bytes& file, size_t rowBytes, unsigned step) {
    Bytes compressed;
    for (const ReadChunk& chunk : Chunks(file))
        if (chunk.type == "IDAT")
            compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
    // Room for 64 MiB of rows; a stream that needs more, or does not inflate, gives an empty
    // result.
    Bytes raw(64 << 20);
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) !=
        Z_OK)
        return {};
    raw.resize(size);
    // Unfiltered here, apart from the engine's code.
    Bytes rows;
    // The filters treat the row above the first one as zeros.
    Bytes prior(rowBytes, 0);
    for (size_t at = 0; at + rowBytes + 1 <= raw.size(); at += rowBytes + 1) {
        const uint8_t filter = raw[at];
        Bytes row(raw.begin() + at + 1, raw.begin() + at + 1 + rowBytes);
        for (size_t i = 0; i < rowBytes; ++i) {
            // `row` is unfiltered in place from left to right, so the byte `step` back already has
            // its final value.
            const int a = i >= step ? row[i - step] : 0;
            const int b = prior[i];
            const int c = i >= step ? prior[i - step] : 0;
            int predicted = 0;
            if (filter == 1)
                predicted = a;
            else if (filter == 2)
                predicted = b;
            else if (filter == 3)
                predicted = (a + b) / 2;
            else if (filter == 4) {
                // Paeth picks the neighbour nearest to a + b - c, with ties going to a, then b.
                // For a = 10, b = 20, c = 12, p is 18, the distances are 8, 2 and 6, and b is
                // chosen.
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            // The sum wraps modulo 256, as the filters require: 250 + 10 gives 4.
            row[i] = static_cast<uint8_t>(row[i] + predicted);
        }
        rows.insert(rows.end(), row.begin(), row.end());
        prior = row;
    }
    return rows;
}

}  // namespace png_test
