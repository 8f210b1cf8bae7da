// Reading entropy-coded data: bits most significant first, 0xFF 0x00 taken as 0xFF, a marker
// ending the data (zeros follow it, and reading into them is caught as data cut short), and
// Huffman codes through a 9-bit lookahead table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/jpeg/jpeg_tables.h"

namespace jpeg {

class HuffmanDecoder {
  public:
    // From a table ReadHuffmanTable accepted (so its codes are canonical and fit).
    void Build(const HuffmanTable& definition);

    static constexpr int kLookBits = 9;
    uint16_t fast[1 << kLookBits];  // length << 8 | symbol; length 0: a longer code
    // For an AC table: a code whose extra bits are in the lookahead too, decoded whole:
    // coefficient << 16 | run << 8 | length of code and bits; 0: none (a longer code or
    // extra bits, an end of block or a run of 16 zeros).
    int32_t fastAc[1 << kLookBits];
    int32_t maxCode[18];  // largest code of each length, -1 if none
    int32_t offset[17];   // symbol index - code, for each length
    BYTE symbols[256];
};

class BitReader {
  public:
    BitReader(const BYTE* data, size_t begin, size_t end) : data_(data), at_(begin), end_(end) {}

    // Makes at least 25 bits available (zeros after the data's end or a marker).
    void Fill() {
        while (bits_ <= 56) {
            uint64_t byte = 0;
            if (!stopped_ && at_ < end_) {
                byte = data_[at_];
                if (byte != 0xFF) {
                    ++at_;
                } else if (at_ + 1 < end_ && data_[at_ + 1] == 0x00) {
                    at_ += 2;
                } else {
                    stopped_ = true;  // a marker: the data of this interval ends here
                    byte = 0;
                    ++padding_;
                }
            } else {
                ++padding_;
            }
            acc_ |= byte << (56 - bits_);
            bits_ += 8;
        }
    }

    // `count` bits, 0 <= count <= 16.
    uint32_t Bits(int count) {
        if (bits_ < count)
            Fill();
        if (count == 0)
            return 0;
        const uint32_t value = static_cast<uint32_t>(acc_ >> (64 - count));
        acc_ <<= count;
        bits_ -= count;
        return value;
    }
    uint32_t Bit() { return Bits(1); }

    // The coefficient a size category and its extra bits stand for.
    int32_t Receive(int size) {
        if (size == 0)
            return 0;
        const int32_t value = static_cast<int32_t>(Bits(size));
        return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
    }

    // A symbol of `table`; -1 for bits that are no code of it.
    int Decode(const HuffmanDecoder& table) {
        if (bits_ < 16)
            Fill();
        const uint32_t look = static_cast<uint32_t>(acc_ >> (64 - 16));
        const uint16_t entry = table.fast[look >> (16 - HuffmanDecoder::kLookBits)];
        if (entry >> 8) {
            const int length = entry >> 8;
            acc_ <<= length;
            bits_ -= length;
            return entry & 0xFF;
        }
        for (int length = HuffmanDecoder::kLookBits + 1; length <= 16; ++length) {
            const int32_t code = static_cast<int32_t>(look >> (16 - length));
            if (code <= table.maxCode[length]) {
                acc_ <<= length;
                bits_ -= length;
                return table.symbols[code + table.offset[length]];
            }
        }
        return -1;
    }

    // The entry of `table.fastAc` the next bits give, its bits taken when it is not 0.
    int32_t DecodeFastAc(const HuffmanDecoder& table) {
        if (bits_ < 16)
            Fill();
        const int32_t entry = table.fastAc[acc_ >> (64 - HuffmanDecoder::kLookBits)];
        const int length = entry & 0xFF;
        acc_ <<= length;
        bits_ -= length;
        return entry;
    }

    // True when the decoding took bits that are not in the data (it ran past its end or
    // into a marker).
    bool Overran() const { return uint64_t{padding_} * 8 > static_cast<uint64_t>(bits_); }

    // Ends a restart interval: the data must end here (at most the padding of its last
    // byte left) with restart marker RSTn, `expected` = n; the reader then starts after it.
    bool Restart(int expected);

  private:
    const BYTE* data_;
    size_t at_;
    size_t end_;
    uint64_t acc_ = 0;
    int bits_ = 0;
    uint32_t padding_ = 0;  // zero bytes put in after the data
    bool stopped_ = false;
};

}  // namespace jpeg
