// Optimised Huffman tables for the encoder: code lengths from the symbols' counts, limited to
// 16 bits by the standard's procedure, and the canonical codes they give.
#pragma once

#include <cstdint>

#include "engine/jpeg/jpeg_tables.h"

namespace jpeg {

// The table for symbols 0..255 counted `counts` times (at least one counted). One code
// point is held back so that no code is all ones. Ties go the same way on every platform.
void OptimalHuffmanTable(const uint64_t counts[256], HuffmanTable* definition);

struct HuffmanEncoder {
    uint16_t code[256] = {};
    BYTE length[256] = {};  // 0: the symbol has no code
    void Build(const HuffmanTable& definition);
};

}  // namespace jpeg
