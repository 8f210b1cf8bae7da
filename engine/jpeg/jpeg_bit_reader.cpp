/*
 * Expands code-length counts into the lookup tables BitReader decodes through, and carries a
 * reader over restart markers. Build fills the short-code table first because the combined AC
 * entries are derived from it. Restart runs between intervals and checks the finished one before
 * clearing the bit state.
 */
#include "engine/jpeg/jpeg_bit_reader.h"

namespace jpeg {

void HuffmanDecoder::Build(const HuffmanTable& definition) {
    for (auto& entry : fast)
        entry = 0;
    int k = 0;
    int32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
        // Symbol index minus code: after two 2-bit codes, 3-bit codes start at 4, so the offset is
        // 2 - 4 = -2.
        offset[length] = k - code;
        for (int i = 0; i < definition.counts[length]; ++i, ++k, ++code) {
            symbols[k] = definition.symbols[k];
            if (length <= kLookBits) {
                const int spare = kLookBits - length;
                for (int j = 0; j < (1 << spare); ++j)
                    fast[(code << spare) | j] =
                        static_cast<uint16_t>(length << 8 | definition.symbols[k]);
            }
        }
        maxCode[length] = definition.counts[length] ? code - 1 : -1;
        code <<= 1;
    }
    maxCode[0] = -1;
    maxCode[17] = -1;
    for (int look = 0; look < (1 << kLookBits); ++look) {
        fastAc[look] = 0;
        const int length = fast[look] >> 8, rs = fast[look] & 0xFF, size = rs & 15;
        if (length == 0 || size == 0 || length + size > kLookBits)
            continue;
        const int32_t extra = (look >> (kLookBits - length - size)) & ((1 << size) - 1);
        // A clear top bit means a negative value: size 3 with extra bits 010 gives 2 - 8 + 1 = -5.
        const int32_t value = extra < (1 << (size - 1)) ? extra - (1 << size) + 1 : extra;
        fastAc[look] = static_cast<int32_t>(static_cast<uint32_t>(value) << 16) | (rs >> 4) << 8 |
                       (length + size);
    }
}

bool BitReader::Restart(int expected) {
    if (Overran())
        return false;
    // Whole bytes not yet read before the marker: data the interval did not use.
    if (static_cast<int64_t>(bits_) - int64_t{padding_} * 8 >= 8)
        return false;
    acc_ = 0;
    bits_ = 0;
    padding_ = 0;
    stopped_ = false;
    // Fill stops with at_ on a marker's first 0xFF; repeated 0xFF bytes are skipped up to the
    // last.
    while (at_ + 1 < end_ && data_[at_] == 0xFF && data_[at_ + 1] == 0xFF)
        ++at_;
    if (at_ + 1 >= end_ || data_[at_] != 0xFF || data_[at_ + 1] != 0xD0 + expected)
        return false;
    at_ += 2;
    return true;
}

}  // namespace jpeg
