// The writer's entropy-coded data: Huffman codes and their extra bits, byte stuffing, the
// padding before a marker. Header-only: Put runs for every code of the page and must be
// inlined into the block coding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/byte_builder.h"
#include "platform/com_api.h"

namespace jpeg {

// Bits into the file, 0xFF followed by a stuffed 0x00, gathered in a small block of its own
// before they are appended. A block's bits go through a Run: the accumulator and the write
// position held in locals for the block (the bytes put out may alias anything, so members
// would be stored and loaded again around each), handed back at its end, when the gathered
// bytes go out once they could not take another block.
class BitWriter {
  public:
    struct Run {
        uint64_t acc;
        int bits;
        BYTE* to;
    };

    explicit BitWriter(ByteBuilder* out) : out_(out) {}
    ~BitWriter() { Flush(); }
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    Run Begin() { return {acc_, bits_, gathered_ + filled_}; }
    void End(const Run& run) {
        acc_ = run.acc;
        bits_ = run.bits;
        filled_ = static_cast<size_t>(run.to - gathered_);
        if (filled_ > sizeof(gathered_) - kBlockBytes)
            Flush();
    }

    // `count` bits of `value` (at most 27: a Huffman code and its extra bits together). The
    // bits wait in the accumulator until 32 are there, then go out as four bytes (each 0xFF
    // followed by its stuffed 0x00).
    static void Put(Run& run, uint32_t value, int count) {
        run.acc = (run.acc << count) | (value & ((uint32_t{1} << count) - 1));
        run.bits += count;
        if (run.bits < 32)
            return;
        run.bits -= 32;
        const uint32_t word = static_cast<uint32_t>(run.acc >> run.bits);
        if (!HasFF(word)) {
            run.to[0] = static_cast<BYTE>(word >> 24);
            run.to[1] = static_cast<BYTE>(word >> 16);
            run.to[2] = static_cast<BYTE>(word >> 8);
            run.to[3] = static_cast<BYTE>(word);
            run.to += 4;
            return;
        }
        for (int shift = 24; shift >= 0; shift -= 8) {
            const BYTE b = static_cast<BYTE>(word >> shift);
            *run.to++ = b;
            if (b == 0xFF)
                *run.to++ = 0x00;
        }
    }
    // Puts out the whole bytes waiting and pads the last with ones.
    void Align() {
        Run run = Begin();
        if (run.bits % 8)
            Put(run, (1u << (8 - run.bits % 8)) - 1, 8 - run.bits % 8);
        while (run.bits >= 8) {
            run.bits -= 8;
            const BYTE b = static_cast<BYTE>(run.acc >> run.bits);
            *run.to++ = b;
            if (b == 0xFF)
                *run.to++ = 0x00;
        }
        End(run);
    }
    void Marker(BYTE code) {
        gathered_[filled_++] = 0xFF;
        gathered_[filled_++] = code;
        Flush();
    }
    bool Ok() {
        Flush();
        return ok_;
    }

  private:
    // The most one block puts out: 64 codes of at most 16 bits with 11 extra bits each and
    // the 31 bits waiting before them, every byte stuffed.
    static constexpr size_t kBlockBytes = ((64 * 27 + 31) / 8 + 1) * 2;

    static bool HasFF(uint32_t word) {
        const uint32_t inverted = ~word;  // a byte 0xFF is a byte 0 here
        return ((inverted - 0x01010101u) & ~inverted & 0x80808080u) != 0;
    }
    void Flush() {
        ok_ = ok_ && out_->Append(gathered_, filled_);
        filled_ = 0;
    }
    ByteBuilder* out_;
    uint64_t acc_ = 0;
    int bits_ = 0;
    BYTE gathered_[4096];
    size_t filled_ = 0;
    bool ok_ = true;
};

}  // namespace jpeg
