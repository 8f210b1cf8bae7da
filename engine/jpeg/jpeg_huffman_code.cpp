#include "engine/jpeg/jpeg_huffman_code.h"

namespace jpeg {

namespace {

constexpr int kMaxLength = 32;

// Code lengths of the Huffman tree of `freq` (symbol 256 is the held-back code point); false
// when one is longer than kMaxLength.
bool TreeLengths(const uint64_t counts[256], int codeSize[257]) {
    uint64_t freq[257];
    int others[257];
    for (int i = 0; i < 256; ++i)
        freq[i] = counts[i];
    freq[256] = 1;
    for (int i = 0; i <= 256; ++i) {
        others[i] = -1;
        codeSize[i] = 0;
    }
    for (;;) {
        // The two least frequent (the later symbol on a tie), merged.
        int c1 = -1, c2 = -1;
        uint64_t v = UINT64_MAX;
        for (int i = 0; i <= 256; ++i)
            if (freq[i] && freq[i] <= v) {
                v = freq[i];
                c1 = i;
            }
        v = UINT64_MAX;
        for (int i = 0; i <= 256; ++i)
            if (freq[i] && freq[i] <= v && i != c1) {
                v = freq[i];
                c2 = i;
            }
        if (c2 < 0)
            break;
        freq[c1] += freq[c2];
        freq[c2] = 0;
        ++codeSize[c1];
        while (others[c1] >= 0) {
            c1 = others[c1];
            ++codeSize[c1];
        }
        others[c1] = c2;
        ++codeSize[c2];
        while (others[c2] >= 0) {
            c2 = others[c2];
            ++codeSize[c2];
        }
    }
    for (int i = 0; i <= 256; ++i)
        if (codeSize[i] > kMaxLength)
            return false;
    return true;
}

}  // namespace

void OptimalHuffmanTable(const uint64_t counts[256], HuffmanTable* definition) {
    int codeSize[257];
    uint64_t scaled[256];
    bool any = false;
    for (int i = 0; i < 256; ++i) {
        scaled[i] = counts[i];
        any = any || counts[i];
    }
    if (!any)
        scaled[0] = 1;  // a table must hold a code
    // Counts so skewed that the tree is deeper than 32 (a page of millions of blocks can
    // have them): halved, each kept above 0, until it is not.
    while (!TreeLengths(scaled, codeSize))
        for (uint64_t& c : scaled)
            c = c ? (c + 1) / 2 : 0;
    int bits[kMaxLength + 1] = {};
    for (int i = 0; i <= 256; ++i)
        if (codeSize[i])
            ++bits[codeSize[i]];
    // Lengths over 16: a pair of the longest codes becomes one shorter code and a prefix's
    // two children.
    for (int i = kMaxLength; i > 16; --i) {
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0)
                --j;
            bits[i] -= 2;
            ++bits[i - 1];
            bits[j + 1] += 2;
            --bits[j];
        }
    }
    int longest = 16;
    while (bits[longest] == 0)
        --longest;
    --bits[longest];  // the held-back code point, the longest code, goes
    definition->counts[0] = 0;
    int total = 0;
    for (int i = 1; i <= 16; ++i) {
        definition->counts[i] = static_cast<BYTE>(bits[i]);
        total += bits[i];
    }
    // Symbols by code length, each length in symbol order.
    int p = 0;
    for (int length = 1; length <= kMaxLength && p < total; ++length)
        for (int s = 0; s < 256 && p < total; ++s)
            if (codeSize[s] == length)
                definition->symbols[p++] = static_cast<BYTE>(s);
    definition->total = total;
}

void HuffmanEncoder::Build(const HuffmanTable& definition) {
    uint32_t next = 0;
    int k = 0;
    for (int i = 0; i < 256; ++i)
        length[i] = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < definition.counts[len]; ++i, ++k) {
            code[definition.symbols[k]] = static_cast<uint16_t>(next++);
            length[definition.symbols[k]] = static_cast<BYTE>(len);
        }
        next <<= 1;
    }
}

}  // namespace jpeg
