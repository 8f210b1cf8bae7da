/*
 * Parses one quantisation or Huffman table from the front of a segment's remaining bytes, refusing
 * malformed ones. Both readers check the length before touching the bytes and move the caller's
 * cursor only once the whole table has passed, so a refusal leaves `*p` and `*left` as they were.
 * The output table and slot may be partly written by then, so they count only after true.
 */
#include "engine/jpeg/jpeg_tables.h"

namespace jpeg {

const BYTE kNaturalOrder[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

bool ReadQuantTable(const BYTE** p, size_t* left, QuantTable* table, int* id, Refusal* refusal) {
    if (*left < 1) {
        *refusal = InvalidData("quantisation table cut short");
        return false;
    }
    const BYTE pqtq = (*p)[0];
    const int precision = pqtq >> 4;
    *id = pqtq & 15;
    if (precision > 1 || *id > 3) {
        *refusal = InvalidData("quantisation table of an unknown precision or slot");
        return false;
    }
    // One byte for precision and slot, then 64 values of one or two bytes: 65 bytes at precision
    // 0, 129 at precision 1.
    const size_t bytes = 1 + 64 * (precision + 1);
    if (*left < bytes) {
        *refusal = InvalidData("quantisation table cut short");
        return false;
    }
    const BYTE* v = *p + 1;
    table->sixteenBit = precision == 1;
    for (int i = 0; i < 64; ++i) {
        // 16-bit values come high byte first: 0x01 0x2C gives 300.
        const uint16_t value =
            precision ? static_cast<uint16_t>(v[2 * i] << 8 | v[2 * i + 1]) : v[i];
        if (value == 0) {
            *refusal = InvalidData("quantisation value 0");
            return false;
        }
        table->values[i] = value;
    }
    *p += bytes;
    *left -= bytes;
    return true;
}

bool ReadHuffmanTable(const BYTE** p, size_t* left, HuffmanTable* definition, int* id, bool* isAc,
                      Refusal* refusal) {
    if (*left < 17) {
        *refusal = InvalidData("Huffman table cut short");
        return false;
    }
    const BYTE tcth = (*p)[0];
    *isAc = (tcth >> 4) == 1;
    *id = tcth & 15;
    if ((tcth >> 4) > 1 || *id > 3) {
        *refusal = InvalidData("Huffman table of an unknown class or slot");
        return false;
    }
    int total = 0;
    definition->counts[0] = 0;
    for (int length = 1; length <= 16; ++length) {
        definition->counts[length] = (*p)[length];
        total += definition->counts[length];
    }
    if (total == 0) {
        *refusal = InvalidData("empty Huffman table");
        return false;
    }
    // The counts can add up to 16 * 255 = 4080 while `symbols` holds 256, so this must come before
    // the copy below.
    if (total > 256 || *left < static_cast<size_t>(17 + total)) {
        *refusal = InvalidData("Huffman table cut short");
        return false;
    }
    // Canonical codes: after the codes of each length, the next code must still fit it.
    uint32_t code = 0;
    // `code` is the first unused code of the current length, doubled for the next one. Two codes
    // of length 1 give 2, which just fits; one more of length 2 makes 4 + 1 = 5 > 4, refused.
    // Leaving codes unused is accepted.
    for (int length = 1; length <= 16; ++length) {
        code += definition->counts[length];
        if (code > (uint32_t{1} << length)) {
            *refusal = InvalidData("oversubscribed Huffman table");
            return false;
        }
        code <<= 1;
    }
    for (int i = 0; i < total; ++i) {
        const BYTE symbol = (*p)[17 + i];
        // 8-bit samples: a DC difference has at most 11 bits, an AC coefficient 10.
        if (*isAc ? (symbol & 15) > 10 : symbol > 11) {
            *refusal = InvalidData("Huffman symbol outside 8-bit JPEG's sizes");
            return false;
        }
        definition->symbols[i] = symbol;
    }
    definition->total = total;
    *p += 17 + total;
    *left -= 17 + total;
    return true;
}

}  // namespace jpeg
