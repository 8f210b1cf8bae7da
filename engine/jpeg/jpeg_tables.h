// The tables a JPEG file defines (DQT, DHT) read from their segments, each checked as it is
// read: the checker and the decoder read them with the same code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/jpeg/jpeg_segments.h"

namespace jpeg {

// Zigzag position -> natural (row-major) position in an 8x8 block.
extern const BYTE kNaturalOrder[64];

struct QuantTable {
    uint16_t values[64] = {};  // in zigzag order, as coded
    bool sixteenBit = false;   // coded with 16-bit values (Pq = 1)
};

// A Huffman table as coded: counts of codes of each length 1..16 and the symbols in code
// order.
struct HuffmanTable {
    BYTE counts[17] = {};  // counts[1..16]
    BYTE symbols[256] = {};
    int total = 0;
};

// Tables follow each other in one segment. Each Read takes one from the front of
// [*p, *p + *left), advancing both; false with `*refusal` set when it is not a valid table.
// `*id` is the table's slot 0..3; a Huffman table's `*isAc` its class.
bool ReadQuantTable(const BYTE** p, size_t* left, QuantTable* table, int* id, Refusal* refusal);
bool ReadHuffmanTable(const BYTE** p, size_t* left, HuffmanTable* definition, int* id, bool* isAc,
                      Refusal* refusal);

}  // namespace jpeg
