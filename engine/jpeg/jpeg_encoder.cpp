#include "engine/jpeg/jpeg_encoder.h"

#include <cstring>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

#include "engine/jpeg/jpeg_dct.h"
#include "engine/jpeg/jpeg_huffman_code.h"
#include "engine/jpeg/jpeg_quantiser.h"
#include "engine/jpeg/jpeg_quantiser_sse2.h"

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

// The index of the lowest set bit of a value that is not 0.
inline int LowestBit(uint64_t bits) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index;
    _BitScanForward64(&index, bits);
    return static_cast<int>(index);
#else
    return __builtin_ctzll(bits);
#endif
}

inline int Category(int32_t value) {
    const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
    return kCategories.bits[magnitude & 2047];
}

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

struct Counts {
    uint64_t dc[2][256] = {};
    uint64_t ac[2][256] = {};
};

struct Codes {
    HuffmanEncoder dc[2], ac[2];
};

inline int Slot(int component) {
    return component == 0 ? 0 : 1;  // luma, and the chroma sharing one pair
}

// A block's quantised coefficients in the 64 bytes of plane its samples held, once the first
// pass has counted it and needs them no more: the mask of the AC coefficients not 0 (8 bytes),
// the DC (2 bytes), then each AC coefficient not 0 in zigzag order in one byte, or kWide and
// two bytes when it does not fit in one. A block whose form is longer keeps its samples.
constexpr int8_t kWide = -128;
constexpr size_t kHeadBytes = 10;

bool PackBlock(const int32_t zigzag[64], uint64_t nonzero, BYTE packed[64]) {
    size_t n = kHeadBytes;
    for (uint64_t rest = nonzero; rest; rest &= rest - 1) {
        const int32_t v = zigzag[LowestBit(rest)];
        const bool narrow = v >= -127 && v <= 127;
        if (n + (narrow ? 1 : 3) > 64)
            return false;
        if (narrow) {
            packed[n++] = static_cast<BYTE>(v);
        } else {
            packed[n++] = static_cast<BYTE>(kWide);
            packed[n++] = static_cast<BYTE>(v);
            packed[n++] = static_cast<BYTE>(static_cast<uint32_t>(v) >> 8);
        }
    }
    for (int i = 0; i < 8; ++i)
        packed[i] = static_cast<BYTE>(nonzero >> (8 * i));
    packed[8] = static_cast<BYTE>(zigzag[0]);
    packed[9] = static_cast<BYTE>(static_cast<uint32_t>(zigzag[0]) >> 8);
    return true;
}

// The mask back, zigzag[0] and zigzag[z] for each z in it (the others are not written).
uint64_t UnpackBlock(const BYTE packed[64], int32_t zigzag[64]) {
    uint64_t nonzero = 0;
    for (int i = 0; i < 8; ++i)
        nonzero |= uint64_t{packed[i]} << (8 * i);
    zigzag[0] = static_cast<int16_t>(packed[8] | packed[9] << 8);
    size_t n = kHeadBytes;
    for (uint64_t rest = nonzero; rest; rest &= rest - 1) {
        const int8_t v = static_cast<int8_t>(packed[n++]);
        if (v != kWide) {
            zigzag[LowestBit(rest)] = v;
        } else {
            zigzag[LowestBit(rest)] = static_cast<int16_t>(packed[n] | packed[n + 1] << 8);
            n += 2;
        }
    }
    return nonzero;
}

class BlockSource {
  public:
    BlockSource(const Frame& frame, Planes* planes) : frame_(frame), planes_(*planes) {
        for (int c = 0; c < frame.count; ++c) {
            plainDivision_[c] = false;
            for (int z = 0; z < 64; ++z) {
                const Divisor& d = divisors_[c][z] =
                    Divisor(uint32_t{frame.quant[c].values[z]} * 8);
                reciprocals_[c][z] = {d.reciprocal, d.correction, d.shift};
                plainDivision_[c] = plainDivision_[c] || d.exact;
            }
#if defined(TAMOSCN_JPEG_QUANTISER_SSE2)
            uint64_t reciprocal[64], correction[64];
            int shift[64];
            for (int z = 0; z < 64; ++z) {
                const Reciprocal& r = reciprocals_[c][z];
                reciprocal[kNaturalOrder[z]] = r.reciprocal;
                correction[kNaturalOrder[z]] = r.correction;
                shift[kNaturalOrder[z]] = r.shift;
            }
            vector_[c] = !plainDivision_[c] &&
                         PrepareQuantiserSse2(reciprocal, correction, shift, &quantisers_[c]);
#endif
        }
    }

    // One bit per block of each component: its plane holds the packed coefficients.
    bool Prepare() {
        for (int c = 0; c < frame_.count; ++c) {
            const Component& k = frame_.components[c];
            const size_t bytes = (size_t{k.blocksWide} * k.blocksHigh + 7) / 8;
            if (!packed_[c].Allocate(bytes))
                return false;
            std::memset(packed_[c].get(), 0, bytes);
        }
        return true;
    }

    // The quantised coefficients of block (bx, by) of component c, in zigzag order, and a mask
    // of the AC coefficients among them that are not 0 (bit z for coefficient z; only those
    // and the DC are written). Blocks of the MCU grid past the component's extent carry only
    // the DC of the nearest block inside it.
    uint64_t Quantised(int c, uint32_t bx, uint32_t by, int32_t zigzag[64]) const {
        const Component& k = frame_.components[c];
        if (bx >= k.blocksWide || by >= k.blocksHigh) {
            int32_t inside[64];
            Quantised(c, bx < k.blocksWide ? bx : k.blocksWide - 1,
                      by < k.blocksHigh ? by : k.blocksHigh - 1, inside);
            zigzag[0] = inside[0];
            return 0;
        }
        const size_t index = size_t{by} * k.blocksWide + bx;
        if (packed_[c].get()[index / 8] & (1u << (index % 8))) {
            BYTE packed[64];
            const Plane& p = planes_.plane[c];
            for (size_t y = 0; y < 8; ++y)
                std::memcpy(packed + y * 8, p.Row(size_t{by} * 8 + y) + size_t{bx} * 8, 8);
            return UnpackBlock(packed, zigzag);
        }
        return Transformed(c, bx, by, zigzag);
    }

    // Block (bx, by) of component c, its samples counted and needed no more: its coefficients
    // packed into its place when they fit.
    void Keep(int c, uint32_t bx, uint32_t by, const int32_t zigzag[64], uint64_t nonzero) {
        const Component& k = frame_.components[c];
        if (bx >= k.blocksWide || by >= k.blocksHigh)
            return;
        BYTE packed[64];
        if (!PackBlock(zigzag, nonzero, packed))
            return;
        Plane& p = planes_.plane[c];
        for (size_t y = 0; y < 8; ++y)
            std::memcpy(p.Row(size_t{by} * 8 + y) + size_t{bx} * 8, packed + y * 8, 8);
        const size_t index = size_t{by} * k.blocksWide + bx;
        packed_[c].get()[index / 8] |= static_cast<BYTE>(1u << (index % 8));
    }

  private:
    // The block's samples (a block at the component's edge repeats its last row and column)
    // through the forward transform and the quantiser.
    uint64_t Transformed(int c, uint32_t bx, uint32_t by, int32_t zigzag[64]) const {
        const Component& k = frame_.components[c];
        const Plane& p = planes_.plane[c];
        const size_t x0 = size_t{bx} * 8, y0 = size_t{by} * 8;
        const size_t columns = p.columns ? p.columns : k.width;
        int32_t dct[64];
        if (x0 + 8 <= columns && y0 + 8 <= k.height) {
            ForwardDct(p.Row(y0) + x0, p.stride, dct);
        } else {
            BYTE edge[64];
            for (size_t y = 0; y < 8; ++y) {
                const BYTE* row = p.Row(y0 + y < k.height ? y0 + y : k.height - 1);
                for (size_t x = 0; x < 8; ++x)
                    edge[y * 8 + x] = row[x0 + x < columns ? x0 + x : columns - 1];
            }
            ForwardDct(edge, 8, dct);
        }
        // 8-bit samples: at most 10 bits for an AC coefficient, and DC values whose
        // differences take at most 11.
        constexpr int32_t kLimit = 1023;
        uint64_t nonzero = 0;
#if defined(TAMOSCN_JPEG_QUANTISER_SSE2)
        if (vector_[c]) {
            int16_t natural[64];
            QuantiseSse2(dct, quantisers_[c], natural);
            for (int z = 1; z < 64; ++z) {
                const int32_t v = natural[kNaturalOrder[z]];
                zigzag[z] = v;
                nonzero |= uint64_t{v != 0} << z;
            }
            zigzag[0] = natural[0];
            return nonzero;
        }
#endif
        if (plainDivision_[c]) {
            for (int z = 0; z < 64; ++z) {
                const int32_t v = dct[kNaturalOrder[z]];
                const uint32_t m = static_cast<uint32_t>(v < 0 ? -v : v);
                const int32_t q = static_cast<int32_t>(divisors_[c][z].Quotient(m));
                const int32_t clamped = q > kLimit ? kLimit : q;
                zigzag[z] = v < 0 ? -clamped : clamped;
                nonzero |= uint64_t{clamped != 0} << z;
            }
        } else {
            const Reciprocal* r = reciprocals_[c];
            for (int z = 0; z < 64; ++z) {
                const int32_t v = dct[kNaturalOrder[z]];
                const uint64_t m = static_cast<uint32_t>(v < 0 ? -v : v);
                const int32_t q =
                    static_cast<int32_t>(((m + r[z].correction) * r[z].reciprocal) >> r[z].shift);
                const int32_t clamped = q > kLimit ? kLimit : q;
                zigzag[z] = v < 0 ? -clamped : clamped;
                nonzero |= uint64_t{clamped != 0} << z;
            }
        }
        return nonzero & ~uint64_t{1};
    }

    const Frame& frame_;
    Planes& planes_;
    HeapBuffer packed_[3];
    // Per component, in zigzag order: the divisors, and their multiply-and-shift form for the
    // loop without a test per coefficient when no divisor of the component needs plain division.
    struct Reciprocal {
        uint64_t reciprocal, correction;
        int shift;
    };
    Divisor divisors_[3][64];
    Reciprocal reciprocals_[3][64];
    bool plainDivision_[3] = {};
#if defined(TAMOSCN_JPEG_QUANTISER_SSE2)
    QuantiserSse2 quantisers_[3];
    bool vector_[3] = {};
#endif
};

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

// Codes every block of scan `s` in order: `symbol` and `bits` as CodeBlock gives them,
// `restart(n)` where restart interval n ends (the DC predictors start again after it).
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

void CountSymbols(const Frame& frame, const ScanPlan& plan, BlockSource& source, Counts* counts) {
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
               const Codes& codes, ByteBuilder* out) {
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

bool AppendSegment(ByteBuilder* out, BYTE marker, const BYTE* payload, size_t length) {
    const BYTE head[4] = {0xFF, marker, static_cast<BYTE>((length + 2) >> 8),
                          static_cast<BYTE>((length + 2) & 0xFF)};
    return out->Append(head, 4) && out->Append(payload, length);
}

bool WriteTables(const Frame& frame, const Counts& counts, Codes* codes, ByteBuilder* out) {
    // Quantisation tables: each slot the components use, once, as the source coded it.
    bool written[4] = {};
    bool sixteenBit = false;
    for (int c = 0; c < frame.count; ++c) {
        const int tq = frame.components[c].tq;
        if (written[tq])
            continue;
        written[tq] = true;
        const QuantTable& q = frame.quant[c];
        sixteenBit = sixteenBit || q.sixteenBit;
        BYTE payload[1 + 128];
        size_t n = 0;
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
    sof[n++] = 8;
    sof[n++] = static_cast<BYTE>(frame.height >> 8);
    sof[n++] = static_cast<BYTE>(frame.height);
    sof[n++] = static_cast<BYTE>(frame.width >> 8);
    sof[n++] = static_cast<BYTE>(frame.width);
    sof[n++] = static_cast<BYTE>(frame.count);
    for (int c = 0; c < frame.count; ++c) {
        const Component& k = frame.components[c];
        sof[n++] = k.id;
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
            payload[0] = static_cast<BYTE>(ac << 4 | slot);
            std::memcpy(payload + 1, definition.counts + 1, 16);
            std::memcpy(payload + 17, definition.symbols, definition.total);
            if (!AppendSegment(out, kDht, payload, 17 + definition.total))
                return false;
        }
    }
    if (frame.restartInterval) {
        const BYTE dri[2] = {static_cast<BYTE>(frame.restartInterval >> 8),
                             static_cast<BYTE>(frame.restartInterval)};
        if (!AppendSegment(out, kDri, dri, 2))
            return false;
    }
    return true;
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
    Counts counts;
    CountSymbols(frame, plan, blocks, &counts);
    Codes codes;
    if (!WriteTables(frame, counts, &codes, out))
        return E_OUTOFMEMORY;
    for (int scan = 0; scan < plan.scans; ++scan)
        if (!WriteScan(frame, plan, scan, blocks, codes, out))
            return E_OUTOFMEMORY;
    const BYTE eoi[2] = {0xFF, kEoi};
    return out->Append(eoi, 2) ? S_OK : E_OUTOFMEMORY;
}

}  // namespace jpeg
