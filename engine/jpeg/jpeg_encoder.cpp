#include "engine/jpeg/jpeg_encoder.h"

#include <cstddef>
#include <cstdint>

#include "engine/jpeg/jpeg_bit_scan.h"
#include "engine/jpeg/jpeg_bit_writer.h"
#include "engine/jpeg/jpeg_block_source.h"
#include "engine/jpeg/jpeg_segments.h"
#include "engine/jpeg/jpeg_table_writer.h"

namespace jpeg {

namespace {

// Size category of a coefficient or a difference: the bits of its magnitude (at most 11).
struct Categories {
    BYTE bits[2048];
    Categories() {
        bits[0] = 0;
        for (int m = 1; m < 2048; ++m)
            bits[m] = static_cast<BYTE>(bits[m / 2] + 1);
    }
};
const Categories kCategories;

inline int Category(int32_t value) {
    const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
    return kCategories.bits[magnitude & 2047];
}

inline int Slot(int component) {
    return component == 0 ? 0 : 1;  // luma, and the chroma sharing one pair
}

// The scans the file is written in: all components interleaved where an MCU may hold them
// (at most 10 blocks), else one scan each.
struct ScanPlan {
    int scans = 0;
    int count[3] = {};
    int component[3][3] = {};
};

ScanPlan PlanScans(const Frame& frame) {
    ScanPlan plan;
    int blocks = 0;
    for (int c = 0; c < frame.count; ++c)
        blocks += frame.components[c].h * frame.components[c].v;
    if (frame.count == 1 || blocks <= 10) {
        plan.scans = 1;
        plan.count[0] = frame.count;
        for (int c = 0; c < frame.count; ++c)
            plan.component[0][c] = c;
    } else {
        plan.scans = frame.count;
        for (int c = 0; c < frame.count; ++c) {
            plan.count[c] = 1;
            plan.component[c][0] = c;
        }
    }
    return plan;
}

// Codes one block: `symbol(table kind, slot, symbol, extra bits, their count)` for each
// Huffman symbol and the extra bits after it. `nonzero`: the AC coefficients that are not 0,
// one bit each (the runs of zeros between them are the gaps between the bits).
template <class Symbol>
void CodeBlock(const int32_t zigzag[64], uint64_t nonzero, int slot, int32_t* predictor,
               Symbol&& symbol) {
    const int32_t diff = zigzag[0] - *predictor;
    *predictor = zigzag[0];
    int size = Category(diff);
    symbol(false, slot, size, static_cast<uint32_t>(diff < 0 ? diff - 1 : diff), size);
    int last = 0;
    while (nonzero) {
        const int z = LowestBit(nonzero);
        nonzero &= nonzero - 1;
        int run = z - last - 1;
        last = z;
        while (run > 15) {
            symbol(true, slot, 0xF0, 0, 0);
            run -= 16;
        }
        const int32_t v = zigzag[z];
        size = Category(v);
        symbol(true, slot, run << 4 | size, static_cast<uint32_t>(v < 0 ? v - 1 : v), size);
    }
    if (last < 63)
        symbol(true, slot, 0x00, 0, 0);
}

// Every block of scan `s` in coding order; `restart()` at each restart interval's end.
template <class Block, class Restart>
void ForEachBlock(const Frame& frame, const ScanPlan& plan, int s, Block&& block,
                  Restart&& restart) {
    const bool single = plan.count[s] == 1;
    const Component& first = frame.components[plan.component[s][0]];
    const uint32_t mcusWide = single ? first.blocksWide : frame.mcusWide;
    const uint64_t mcus = single ? uint64_t{first.blocksWide} * first.blocksHigh
                                 : uint64_t{frame.mcusWide} * frame.mcusHigh;
    const uint32_t interval = frame.restartInterval;
    for (uint64_t m = 0; m < mcus; ++m) {
        if (interval && m && m % interval == 0)
            restart(static_cast<int>((m / interval - 1) & 7));
        const uint32_t mx = static_cast<uint32_t>(m % mcusWide);
        const uint32_t my = static_cast<uint32_t>(m / mcusWide);
        for (int i = 0; i < plan.count[s]; ++i) {
            const int c = plan.component[s][i];
            const Component& k = frame.components[c];
            const int h = single ? 1 : k.h, v = single ? 1 : k.v;
            for (int y = 0; y < v; ++y)
                for (int x = 0; x < h; ++x)
                    block(i, c, mx * h + x, my * v + y);
        }
    }
}

// Codes every block of scan `s` in order: `code(zigzag, nonzero, slot, predictor)` for each
// (CodeBlock's arguments), `restart(n)` where restart interval n ends (the DC predictors start
// again after it). `keep`: each block's coefficients packed in its place once coded (the first
// pass).
template <class Code, class Restart>
void CodeScan(const Frame& frame, const ScanPlan& plan, int s, BlockSource& source, bool keep,
              Code&& code, Restart&& restart) {
    int32_t predictor[3] = {};
    ForEachBlock(
        frame, plan, s,
        [&](int i, int c, uint32_t bx, uint32_t by) {
            int32_t zigzag[64];
            const uint64_t nonzero = source.Quantised(c, bx, by, zigzag);
            code(zigzag, nonzero, Slot(c), &predictor[i]);
            if (keep)
                source.Keep(c, bx, by, zigzag, nonzero);
        },
        [&](int n) {
            restart(n);
            predictor[0] = predictor[1] = predictor[2] = 0;
        });
}

void CountSymbols(const Frame& frame, const ScanPlan& plan, BlockSource& source,
                  SymbolCounts* counts) {
    for (int s = 0; s < plan.scans; ++s)
        CodeScan(
            frame, plan, s, source, true,
            [&](const int32_t* zigzag, uint64_t nonzero, int slot, int32_t* predictor) {
                CodeBlock(zigzag, nonzero, slot, predictor,
                          [&](bool ac, int slot, int symbol, uint32_t, int) {
                              ++(ac ? counts->ac : counts->dc)[slot][symbol];
                          });
            },
            [](int) {});
}

bool WriteScan(const Frame& frame, const ScanPlan& plan, int s, BlockSource& source,
               const HuffmanCodes& codes, ByteBuilder* out) {
    const int count = plan.count[s];
    BYTE header[5 + 2 * 3 + 3];  // marker, length, count, components, band and bits
    size_t n = 0;
    header[n++] = 0xFF;
    header[n++] = kSos;
    header[n++] = 0;
    header[n++] = static_cast<BYTE>(6 + 2 * count);
    header[n++] = static_cast<BYTE>(count);
    for (int i = 0; i < count; ++i) {
        const int c = plan.component[s][i];
        header[n++] = frame.components[c].id;
        header[n++] = static_cast<BYTE>(Slot(c) << 4 | Slot(c));
    }
    header[n++] = 0;
    header[n++] = 63;
    header[n++] = 0;
    if (!out->Append(header, n))
        return false;
    BitWriter bits(out);
    CodeScan(
        frame, plan, s, source, false,
        [&](const int32_t* zigzag, uint64_t nonzero, int slot, int32_t* predictor) {
            BitWriter::Run run = bits.Begin();
            CodeBlock(zigzag, nonzero, slot, predictor,
                      [&](bool ac, int slot, int symbol, uint32_t extra, int size) {
                          // The code and its extra bits in one: at most 16 + 11 bits.
                          const HuffmanEncoder& e = ac ? codes.ac[slot] : codes.dc[slot];
                          const uint32_t value = uint32_t{e.code[symbol]} << size |
                                                 (extra & ((uint32_t{1} << size) - 1));
                          BitWriter::Put(run, value, e.length[symbol] + size);
                      });
            bits.End(run);
        },
        [&](int n) {
            bits.Align();
            bits.Marker(static_cast<BYTE>(kRst0 + n));
        });
    bits.Align();
    return bits.Ok();
}

}  // namespace

HRESULT EncodeJpeg(const BYTE* source, size_t size, const Frame& frame, Planes* planes,
                   ByteBuilder* out) {
    // Room for about the source's size at once, so that the file seldom grows by doubling.
    if (!out->Reserve(size + size / 8 + 4096))
        return E_OUTOFMEMORY;
    const BYTE soi[2] = {0xFF, kSoi};
    if (!out->Append(soi, 2))
        return E_OUTOFMEMORY;
    SegmentReader reader(source, size);
    Segment s;
    Refusal refusal;
    while (reader.Next(&s, &refusal) && s.marker != kEoi)
        if (IsAppOrComment(s.marker) && !out->Append(source + s.at, s.bytes()))
            return E_OUTOFMEMORY;

    const ScanPlan plan = PlanScans(frame);
    BlockSource blocks(frame, planes);
    if (!blocks.Prepare())
        return E_OUTOFMEMORY;
    SymbolCounts counts;
    CountSymbols(frame, plan, blocks, &counts);
    HuffmanCodes codes;
    if (!WriteTables(frame, counts, &codes, out))
        return E_OUTOFMEMORY;
    for (int scan = 0; scan < plan.scans; ++scan)
        if (!WriteScan(frame, plan, scan, blocks, codes, out))
            return E_OUTOFMEMORY;
    const BYTE eoi[2] = {0xFF, kEoi};
    return out->Append(eoi, 2) ? S_OK : E_OUTOFMEMORY;
}

}  // namespace jpeg
