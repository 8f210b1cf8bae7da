/*
 * Packs and unpacks the bytes of strips and tiles, and bounds how large either result can be. The
 * PackBits functions treat each row on its own and keep no state, while LzwTables runs one code
 * stream over the whole chunk in a block that Decode and Encode share and that Allocate must have
 * supplied. Each of the two sets up the parts of the block it relies on, so they can be called in
 * any order. The predictor functions change rows in place: Apply belongs before encoding, Undo
 * after decoding.
 */
#include "engine/tiff/tiff_codecs.h"

#include <cstring>

namespace {

constexpr uint32_t kClearCode = 256;
constexpr uint32_t kEndCode = 257;
constexpr uint32_t kFirstCode = 258;
constexpr uint32_t kCodes = 4096;
// The encoder starts again before the last codes of the 12-bit table, as TIFF writers do.
constexpr uint32_t kEncoderClearAt = kCodes - 2;
// Encode adds at most 4094 - 258 = 3836 entries between clears, so over half of the slots stay
// empty and a probe always meets a match or an empty slot.
constexpr uint32_t kHashSlots = 8192;

// The code width when `next` is the next free code of the decoder's table: one code earlier
// than the table's size asks ("early change").
uint32_t DecoderWidth(uint32_t next) {
    // At next = 511 the width is already 10, although code 511 itself would fit in 9 bits.
    return next < 511 ? 9 : next < 1023 ? 10 : next < 2047 ? 11 : 12;
}

// The decoder's table and the encoder's hash, in one block.
struct LzwBlock {
    // A string is a chain: suffix is its last byte and prefix the code of the rest. Storing length
    // and first as well lets Decode check the room and build a new entry without walking the
    // chain.
    uint16_t prefix[kCodes];
    uint16_t length[kCodes];
    BYTE suffix[kCodes];
    BYTE first[kCodes];
    uint32_t keys[kHashSlots];  // prefix << 8 | byte, + 1 (0: empty)
    uint16_t codes[kHashSlots];
};

// Bits appended high bit first, gathered in a small buffer before each append.
class BitWriter {
  public:
    explicit BitWriter(ByteBuilder& out) : out_(out) {}
    // `code` must fit in `width` bits, or it would spoil the bits before it. Fewer than 8 bits
    // wait between calls; bits already written out are shifted off the top of bits_ in time.
    bool Put(uint32_t code, uint32_t width) {
        bits_ = bits_ << width | code;
        count_ += width;
        while (count_ >= 8) {
            count_ -= 8;
            buffer_[filled_++] = static_cast<BYTE>(bits_ >> count_);
            if (filled_ == sizeof(buffer_) && !Drain())
                return false;
        }
        return true;
    }
    bool Finish() {
        if (count_ > 0) {
            buffer_[filled_++] = static_cast<BYTE>(bits_ << (8 - count_));
            count_ = 0;
        }
        return Drain();
    }

  private:
    bool Drain() {
        const bool ok = out_.Append(buffer_, filled_);
        filled_ = 0;
        return ok;
    }
    ByteBuilder& out_;
    uint64_t bits_ = 0;
    uint32_t count_ = 0;
    size_t filled_ = 0;
    BYTE buffer_[4096];
};

}  // namespace

uint64_t MostDecodedBytes(uint32_t compression, uint64_t inBytes) {
    constexpr uint64_t kSmallest = 4096;
    switch (compression) {
        case 1:
            return inBytes;
        case 32773:
            return inBytes * 64 + kSmallest;
        case 5:
            return inBytes * 1400 + kSmallest;
        case 8:
        case 32946:
            return inBytes * 1032 + kSmallest;
        default:
            return 0;
    }
}

uint64_t MostEncodedBytes(uint32_t compression, uint64_t rowBytes, uint64_t rows) {
    const uint64_t bytes = rowBytes * rows;
    switch (compression) {
        case 1:
            return bytes;
        case 32773:
            return rows * (rowBytes + (rowBytes + 127) / 128);
        case 5: {
            // A clear code first and each time the table fills, a code a byte, the end code.
            const uint64_t codes = bytes + bytes / (kEncoderClearAt - kFirstCode) + 3;
            return (codes * 12 + 7) / 8;
        }
        case 8:
        case 32946:
            return bytes + (bytes >> 12) + (bytes >> 14) + (bytes >> 25) + 13;
        default:
            return 0;
    }
}

const char* DecodePackBits(const BYTE* in, size_t inBytes, BYTE* out, size_t rowBytes,
                           size_t rows) {
    size_t at = 0;
    for (size_t row = 0; row < rows; ++row) {
        BYTE* to = out + row * rowBytes;
        size_t filled = 0;
        while (filled < rowBytes) {
            if (at >= inBytes)
                return "strip or tile decodes short of its rows";
            // The header byte is read as signed: 2 copies the next 3 bytes, 254 is -2 and repeats
            // the next byte 1 + 2 = 3 times, and 128 is a filler that yields nothing.
            const int n = static_cast<signed char>(in[at++]);
            if (n == -128)
                continue;
            if (n >= 0) {
                const size_t count = static_cast<size_t>(n) + 1;
                if (count > rowBytes - filled)
                    return "PackBits run past its row";
                if (count > inBytes - at)
                    return "strip or tile decodes short of its rows";
                std::memcpy(to + filled, in + at, count);
                at += count;
                filled += count;
            } else {
                const size_t count = static_cast<size_t>(1 - n);
                if (count > rowBytes - filled)
                    return "PackBits run past its row";
                if (at >= inBytes)
                    return "strip or tile decodes short of its rows";
                std::memset(to + filled, in[at++], count);
                filled += count;
            }
        }
    }
    return nullptr;
}

bool EncodePackBits(const BYTE* rows, size_t rowBytes, size_t rowCount, ByteBuilder& out) {
    for (size_t r = 0; r < rowCount; ++r) {
        const BYTE* row = rows + r * rowBytes;
        size_t i = 0;
        while (i < rowBytes) {
            // A run of three or more equal bytes is worth a repeat; shorter ones join literals.
            size_t run = 1;
            while (i + run < rowBytes && run < 128 && row[i + run] == row[i])
                ++run;
            if (run >= 3 || (run == 2 && i + run == rowBytes)) {
                // A run of 3 is written as 1 - 3 + 256 = 254, the byte DecodePackBits reads as -2.
                const BYTE repeat[2] = {static_cast<BYTE>(1 - static_cast<int>(run) + 256), row[i]};
                if (!out.Append(repeat, 2))
                    return false;
                i += run;
                continue;
            }
            size_t literal = 0;
            while (i + literal < rowBytes && literal < 128) {
                const size_t j = i + literal;
                if (j + 2 < rowBytes && row[j] == row[j + 1] && row[j] == row[j + 2])
                    break;
                ++literal;
            }
            // At least one literal was taken, so the subtraction can't wrap: three equal bytes at
            // i would have gone out as a repeat above.
            const BYTE header = static_cast<BYTE>(literal - 1);
            if (!out.Append(&header, 1) || !out.Append(row + i, literal))
                return false;
            i += literal;
        }
    }
    return true;
}

bool LzwTables::Allocate() {
    return block_.get() || block_.Allocate(sizeof(LzwBlock));
}

const char* LzwTables::Decode(const BYTE* in, size_t inBytes, BYTE* out, size_t outBytes) {
    // A clear code, 256 in 9 bits, starts with the bytes 128 and 0 when written high bit first;
    // written low bit first it starts with 0 and an odd byte.
    if (inBytes >= 2 && in[0] == 0 && (in[1] & 1))
        return "LZW of the old bit order";
    LzwBlock& t = *reinterpret_cast<LzwBlock*>(block_.get());
    for (uint32_t i = 0; i < 256; ++i) {
        t.length[i] = 1;
        t.suffix[i] = static_cast<BYTE>(i);
        t.first[i] = static_cast<BYTE>(i);
    }
    uint32_t next = kFirstCode;
    uint32_t previous = kCodes;  // none since the last clear
    uint64_t bits = 0;
    uint32_t count = 0;
    size_t at = 0;
    size_t filled = 0;
    for (;;) {
        const uint32_t width = DecoderWidth(next);
        while (count < width && at < inBytes) {
            bits = bits << 8 | in[at++];
            count += 8;
        }
        if (count < width)
            break;  // the data ends without an end code
        count -= width;
        const uint32_t code = static_cast<uint32_t>(bits >> count) & ((1u << width) - 1);
        if (code == kEndCode)
            break;
        if (code == kClearCode) {
            next = kFirstCode;
            previous = kCodes;
            continue;
        }
        // The first code after a clear has no predecessor to extend, so it must be a plain byte
        // and adds no entry.
        if (previous == kCodes) {
            if (code >= 256)
                return "LZW code past the table";
        } else {
            // code == next names the entry about to be made, so the entry is stored before the
            // string is copied out. For the input aaa the codes are 97 and 258: with next at 258,
            // entry 258 becomes a followed by the first byte of a, and aa comes out.
            if (code > next)
                return "LZW code past the table";
            if (next >= kCodes)
                return "LZW table past its 4,096 codes";
            t.prefix[next] = static_cast<uint16_t>(previous);
            t.first[next] = t.first[previous];
            t.suffix[next] = t.first[code == next ? previous : code];
            t.length[next] = static_cast<uint16_t>(t.length[previous] + 1);
            ++next;
        }
        const size_t length = t.length[code];
        if (length > outBytes - filled)
            return "strip or tile decodes past its size";
        uint32_t c = code;
        for (size_t k = length; k-- > 0;) {
            out[filled + k] = t.suffix[c];
            c = t.prefix[c];
        }
        filled += length;
        previous = code;
    }
    return filled == outBytes ? nullptr : "strip or tile decodes short of its size";
}

bool LzwTables::Encode(const BYTE* in, size_t bytes, ByteBuilder& out) {
    LzwBlock& t = *reinterpret_cast<LzwBlock*>(block_.get());
    BitWriter writer(out);
    uint32_t width = 9;
    uint32_t next = kFirstCode;
    std::memset(t.keys, 0, sizeof(t.keys));
    if (!writer.Put(kClearCode, width))
        return false;
    if (bytes == 0)
        return writer.Put(kEndCode, width) && writer.Finish();
    uint32_t prefix = in[0];
    for (size_t i = 1; i < bytes; ++i) {
        const BYTE c = in[i];
        // The added 1 keeps 0 free to mark an empty slot. The shift by 19 below leaves 13 bits, an
        // index from 0 to 8191.
        const uint32_t key = (prefix << 8 | c) + 1;
        uint32_t slot = (key * 2654435761u) >> 19;
        bool found = false;
        while (t.keys[slot] != 0) {
            if (t.keys[slot] == key) {
                found = true;
                break;
            }
            slot = (slot + 1) & (kHashSlots - 1);
        }
        if (found) {
            prefix = t.codes[slot];
            continue;
        }
        if (!writer.Put(prefix, width))
            return false;
        t.keys[slot] = key;
        t.codes[slot] = static_cast<uint16_t>(next);
        ++next;
        if (next == kEncoderClearAt) {
            // The clear code goes out at the old width, since the decoder narrows only after
            // reading it.
            if (!writer.Put(kClearCode, width))
                return false;
            std::memset(t.keys, 0, sizeof(t.keys));
            next = kFirstCode;
            width = 9;
        } else if (next > (1u << width) - 1) {
            // next runs one ahead of the decoder's, which adds its entry one code later: at 512
            // here the decoder stands at 511, and both turn to 10 bits.
            ++width;
        }
        prefix = c;
    }
    if (!writer.Put(prefix, width))
        return false;
    // The decoder adds an entry for the last code before it reads the end code.
    ++next;
    if (next > (1u << width) - 1 && width < 12)
        ++width;
    return writer.Put(kEndCode, width) && writer.Finish();
}

void UndoHorizontalPredictor8(BYTE* rows, size_t rowBytes, size_t rowCount, uint32_t samples) {
    for (size_t r = 0; r < rowCount; ++r) {
        BYTE* row = rows + r * rowBytes;
        // Left to right, each sum uses a neighbour already restored: with 3 samples, 10 20 30 1 2
        // 3 becomes 10 20 30 11 22 33. Sums wrap at 256, matching Apply.
        for (size_t i = samples; i < rowBytes; ++i)
            row[i] = static_cast<BYTE>(row[i] + row[i - samples]);
    }
}

void ApplyHorizontalPredictor8(BYTE* rows, size_t rowBytes, size_t rowCount, uint32_t samples) {
    for (size_t r = 0; r < rowCount; ++r) {
        BYTE* row = rows + r * rowBytes;
        // Right to left, the neighbour still holds its original value when it is subtracted.
        for (size_t i = rowBytes; i-- > samples;)
            row[i] = static_cast<BYTE>(row[i] - row[i - samples]);
    }
}

void UndoHorizontalPredictor16(BYTE* rows, size_t rowBytes, size_t rowCount, uint32_t samples,
                               TiffOrder order) {
    const size_t step = size_t{samples} * 2;
    for (size_t r = 0; r < rowCount; ++r) {
        BYTE* row = rows + r * rowBytes;
        for (size_t i = step; i + 1 < rowBytes; i += 2)
            order.Put16(row + i,
                        static_cast<uint16_t>(order.U16(row + i) + order.U16(row + i - step)));
    }
}

void ApplyHorizontalPredictor16(BYTE* rows, size_t rowBytes, size_t rowCount, uint32_t samples,
                                TiffOrder order) {
    const size_t step = size_t{samples} * 2;
    for (size_t r = 0; r < rowCount; ++r) {
        BYTE* row = rows + r * rowBytes;
        // The end is rounded down to a whole sample, and i must be at least step + 2 so that the
        // decrement can't reach the row's first pixel. With 8 bytes and 1 sample, i takes 6, 4 and
        // 2.
        for (size_t i = (rowBytes & ~size_t{1}); i >= step + 2;) {
            i -= 2;
            order.Put16(row + i,
                        static_cast<uint16_t>(order.U16(row + i) - order.U16(row + i - step)));
        }
    }
}
