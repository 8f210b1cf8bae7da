/*
 * Writes the segments that precede the scan: quantisation tables, frame header, Huffman tables,
 * then the restart interval. The quantisation tables go first also because writing them shows
 * whether the frame may be called baseline. Each Huffman table is made from the symbol counts and
 * put to two uses, the file's definition and the encoder's codes, so the scan must be coded with
 * `codes` as filled here. A false return leaves `out` partly written.
 */
#include "engine/jpeg/jpeg_table_writer.h"

#include <cstring>

#include "engine/jpeg/jpeg_segments.h"

namespace jpeg {

namespace {

bool AppendSegment(ByteBuilder* out, BYTE marker, const BYTE* payload, size_t length) {
    // The length field is big-endian and includes its own two bytes, so a 65-byte payload is
    // announced as 67.
    const BYTE head[4] = {0xFF, marker, static_cast<BYTE>((length + 2) >> 8),
                          static_cast<BYTE>((length + 2) & 0xFF)};
    return out->Append(head, 4) && out->Append(payload, length);
}

}  // namespace

bool WriteTables(const Frame& frame, const SymbolCounts& counts, HuffmanCodes* codes,
                 ByteBuilder* out) {
    // Quantisation tables: each slot the components use, once, as the source coded it.
    bool written[4] = {};
    bool sixteenBit = false;
    for (int c = 0; c < frame.count; ++c) {
        // `tq` indexes `written` unchecked, so it must be 0 to 3. Components sharing a slot give
        // one segment, filled from the first of them.
        const int tq = frame.components[c].tq;
        if (written[tq])
            continue;
        written[tq] = true;
        const QuantTable& q = frame.quant[c];
        sixteenBit = sixteenBit || q.sixteenBit;
        BYTE payload[1 + 128];
        size_t n = 0;
        // High four bits the precision, low four the slot; the values then take 64 bytes, or 128
        // with the high byte first.
        payload[n++] = static_cast<BYTE>((q.sixteenBit ? 0x10 : 0) | tq);
        for (int z = 0; z < 64; ++z) {
            if (q.sixteenBit)
                payload[n++] = static_cast<BYTE>(q.values[z] >> 8);
            payload[n++] = static_cast<BYTE>(q.values[z]);
        }
        if (!AppendSegment(out, kDqt, payload, n))
            return false;
    }
    // The frame: baseline, or extended sequential for 16-bit quantisation values.
    BYTE sof[6 + 9];
    size_t n = 0;
    // Sample precision in bits, then height before width. With at most three components the
    // payload is 6 + 3 x 3 = 15 bytes, the array's size.
    sof[n++] = 8;
    sof[n++] = static_cast<BYTE>(frame.height >> 8);
    sof[n++] = static_cast<BYTE>(frame.height);
    sof[n++] = static_cast<BYTE>(frame.width >> 8);
    sof[n++] = static_cast<BYTE>(frame.width);
    sof[n++] = static_cast<BYTE>(frame.count);
    for (int c = 0; c < frame.count; ++c) {
        const Component& k = frame.components[c];
        sof[n++] = k.id;
        // Two 4-bit fields: sampling 2 by 1 is stored as 0x21.
        sof[n++] = static_cast<BYTE>(k.h << 4 | k.v);
        sof[n++] = static_cast<BYTE>(k.tq);
    }
    if (!AppendSegment(out, sixteenBit ? kSof1 : kSof0, sof, n))
        return false;
    // Huffman tables: for the luma slot and, with colour, the chroma slot.
    const int slots = frame.count == 1 ? 1 : 2;
    for (int slot = 0; slot < slots; ++slot) {
        for (int ac = 0; ac < 2; ++ac) {
            HuffmanTable definition;
            OptimalHuffmanTable(ac ? counts.ac[slot] : counts.dc[slot], &definition);
            (ac ? codes->ac : codes->dc)[slot].Build(definition);
            BYTE payload[17 + 256];
            // The class (0 for DC, 1 for AC) is in the high four bits: the chroma AC table is
            // 0x11.
            payload[0] = static_cast<BYTE>(ac << 4 | slot);
            // Entry 0 is skipped because no code has length 0; the file holds the 16 counts for
            // lengths 1 to 16.
            std::memcpy(payload + 1, definition.counts + 1, 16);
            std::memcpy(payload + 17, definition.symbols, definition.total);
            if (!AppendSegment(out, kDht, payload, 17 + definition.total))
                return false;
        }
    }
    // With no DRI segment a decoder expects no restart markers, so an interval of 0 needs none.
    if (frame.restartInterval) {
        const BYTE dri[2] = {static_cast<BYTE>(frame.restartInterval >> 8),
                             static_cast<BYTE>(frame.restartInterval)};
        if (!AppendSegment(out, kDri, dri, 2))
            return false;
    }
    return true;
}

}  // namespace jpeg
