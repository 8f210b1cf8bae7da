/*
 * Decodes the entropy-coded scans of a JPEG file into one plane of samples per component.
 * DecodeJpeg walks the segments in file order and hands Huffman tables and scans to one Decoder,
 * so a scan uses the tables defined before it. A sequential frame is transformed block by block as
 * it is read; a progressive one gathers coefficients over its scans, and Finish transforms them.
 * Prepare must therefore come before the first scan and Finish after the last. Corrupt data
 * travels up as false, becomes a Refusal in Scan and S_FALSE at the top, while lack of memory is a
 * failing HRESULT.
 */
#include "engine/jpeg/jpeg_decoder.h"

#include <cstring>

#include "engine/jpeg/jpeg_bit_reader.h"
#include "engine/jpeg/jpeg_dct.h"

namespace jpeg {

// Planes are sized by the block grid, eight samples each way per block, so the inverse transform
// can store whole blocks without an edge test. On failure the planes already allocated stay with
// `planes`.
bool AllocatePlanes(const Frame& frame, Planes* planes) {
    planes->count = frame.count;
    for (int c = 0; c < frame.count; ++c) {
        Plane& p = planes->plane[c];
        p.stride = size_t{frame.components[c].gridWide} * 8;
        p.rows = size_t{frame.components[c].gridHigh} * 8;
        if (!p.samples.Allocate(p.stride * p.rows))
            return false;
    }
    return true;
}

namespace {

constexpr int32_t kCoefficientLimit = 32767;

// Values are tested in 32 bits before they are narrowed to int16_t, where an oversized one would
// change silently. The range is symmetric, so -32768 is refused too.
bool Fits(int32_t value) {
    return value >= -kCoefficientLimit && value <= kCoefficientLimit;
}

// One block of a sequential scan, natural order.
bool DecodeSequential(BitReader& in, const HuffmanDecoder& dc, const HuffmanDecoder& ac,
                      int32_t* predictor, int16_t block[64]) {
    // Runs of zeros are skipped and not written, so the block has to start out zero.
    std::memset(block, 0, 64 * sizeof(int16_t));
    const int size = in.Decode(dc);
    if (size < 0)
        return false;
    *predictor += in.Receive(size);
    // The DC value is coded as a difference from the component's previous block, so corrupt
    // differences could add up past 16 bits.
    if (!Fits(*predictor))
        return false;
    block[0] = static_cast<int16_t>(*predictor);
    for (int k = 1; k < 64;) {
        // A non-zero result packs a whole coefficient: the value in the top 16 bits, the zero run
        // in bits 8 to 11. 0x00050200 means two zeros, then 5. Zero sends the symbol to the
        // ordinary path below.
        const int32_t fast = in.DecodeFastAc(ac);
        if (fast) {
            k += (fast >> 8) & 15;
            if (k > 63)
                return false;
            block[kNaturalOrder[k]] = static_cast<int16_t>(fast >> 16);
            ++k;
            continue;
        }
        const int rs = in.Decode(ac);
        if (rs < 0)
            return false;
        // The high half of the symbol is the run of zeros, the low half the bit size of the value
        // after it: at k = 1, 0x32 skips to k = 4 and reads a 2-bit value.
        const int run = rs >> 4, s = rs & 15;
        if (s) {
            k += run;
            if (k > 63)
                return false;
            block[kNaturalOrder[k]] = static_cast<int16_t>(in.Receive(s));
            ++k;
        } else if (run == 15) {
            k += 16;
            // Sixteen zeros may end exactly at the block's end: from k = 48 they reach 64, which
            // is accepted and ends the loop, while from 49 they would pass it.
            if (k > 64)
                return false;
        } else {
            break;  // end of block
        }
    }
    return true;
}

bool DecodeDcFirst(BitReader& in, const HuffmanDecoder& dc, int al, int32_t* predictor,
                   int16_t* block) {
    const int size = in.Decode(dc);
    if (size < 0)
        return false;
    *predictor += in.Receive(size);
    if (!Fits(*predictor))
        return false;
    // The predictor stays in unscaled units for the next difference; just the stored value is
    // raised to its bit position. A predictor of -3 with `al` 1 stores -6.
    const int32_t value = *predictor * (int32_t{1} << al);
    if (!Fits(value))
        return false;
    block[0] = static_cast<int16_t>(value);
    return true;
}

void DecodeDcRefine(BitReader& in, int al, int16_t* block) {
    // DC refinement sets a bit of the two's complement value, whatever its sign: -6 with `al` 0
    // and a 1 bit becomes -5. AC coefficients are refined by magnitude instead, in Refine.
    if (in.Bit())
        block[0] = static_cast<int16_t>(block[0] | (1 << al));
}

bool DecodeAcFirst(BitReader& in, const HuffmanDecoder& ac, int ss, int se, int al,
                   uint32_t* eobRun, int16_t* block) {
    // An earlier block's end-of-band run covers this one: it has no bits of its own in the scan,
    // so nothing may be read.
    if (*eobRun) {
        --*eobRun;
        return true;
    }
    for (int k = ss; k <= se;) {
        const int rs = in.Decode(ac);
        if (rs < 0)
            return false;
        const int run = rs >> 4, s = rs & 15;
        if (s) {
            k += run;
            if (k > se)
                return false;
            const int32_t value = in.Receive(s) * (int32_t{1} << al);
            if (!Fits(value))
                return false;
            block[kNaturalOrder[k]] = static_cast<int16_t>(value);
            ++k;
        } else if (run == 15) {
            k += 16;
            // The band may end exactly on a run of sixteen zeros, leaving k at se + 1.
            if (k > se + 1)
                return false;
        } else {
            *eobRun = (uint32_t{1} << run) + in.Bits(run) - 1;
            break;
        }
    }
    return true;
}

// A correction bit for a coefficient already non-zero: its magnitude gains the scan's bit.
inline void Refine(BitReader& in, int16_t* coefficient, int bit) {
    // The bit must be read first, even when the coefficient then stays as it is, or the rest of
    // the scan would be read out of step. The second test keeps a bit that is already set from
    // being added twice. With bit 2, -4 becomes -6.
    if (in.Bit() && !(*coefficient & bit))
        *coefficient =
            static_cast<int16_t>(*coefficient >= 0 ? *coefficient + bit : *coefficient - bit);
}

// Coefficients here are already partly known, so runs count just those still zero, and the
// non-zero ones passed on the way take a correction bit each. The order of reads is fixed: symbol,
// sign of the new value, then the correction bits.
bool DecodeAcRefine(BitReader& in, const HuffmanDecoder& ac, int ss, int se, int al,
                    uint32_t* eobRun, int16_t* block) {
    const int bit = 1 << al;
    int k = ss;
    if (*eobRun == 0) {
        for (; k <= se; ++k) {
            const int rs = in.Decode(ac);
            if (rs < 0)
                return false;
            int run = rs >> 4;
            const int s = rs & 15;
            int value = 0;
            if (s) {
                if (s != 1)
                    return false;
                // A coefficient that first appears in a refinement scan has magnitude 1 at this
                // bit position, so the bit read gives its sign alone.
                value = in.Bit() ? bit : -bit;
            } else if (run != 15) {
                *eobRun = (uint32_t{1} << run) + in.Bits(run);
                break;
            }
            // Past coefficients already non-zero (each takes a correction bit) and `run`
            // zero ones, to the one that becomes non-zero.
            for (; k <= se; ++k) {
                // With a run of 1 over 5, 0, 7, 0 the walk refines 5, skips the first zero,
                // refines 7 and stops at the last zero, where the new value goes. A run of 15
                // without a value stops on the sixteenth zero, and the outer loop's step passes
                // it.
                int16_t* coefficient = block + kNaturalOrder[k];
                if (*coefficient) {
                    Refine(in, coefficient, bit);
                } else if (--run < 0) {
                    break;
                }
            }
            if (value) {
                // The band ended before a zero place was found for the new value.
                if (k > se)
                    return false;
                block[kNaturalOrder[k]] = static_cast<int16_t>(value);
            }
        }
    }
    // Reached both by a block inside a run and by the one that has just started it, which carries
    // on from its current k. The run still counts this block, unlike in DecodeAcFirst, so one is
    // taken off here for either case.
    if (*eobRun) {
        for (; k <= se; ++k) {
            int16_t* coefficient = block + kNaturalOrder[k];
            if (*coefficient)
                Refine(in, coefficient, bit);
        }
        --*eobRun;
    }
    return true;
}

// Holds what lasts from one scan to the next: quantisers, Huffman tables and, for a progressive
// frame, the coefficients. The file, frame and planes are borrowed and must outlive it.
class Decoder {
  public:
    Decoder(const BYTE* file, const Frame& frame, Planes* planes)
        : file_(file), frame_(frame), planes_(planes) {
        // The frame's quantisers are in zigzag order; they are reordered once here because
        // InverseDct wants natural order.
        for (int c = 0; c < frame.count; ++c)
            for (int z = 0; z < 64; ++z)
                quant_[c][kNaturalOrder[z]] = frame.quant[c].values[z];
    }

    HRESULT Prepare() {
        // Sequential blocks go straight into the planes, so these must exist before the first
        // scan. A progressive frame leaves them to Finish.
        if (!frame_.progressive)
            return AllocatePlanes(frame_, planes_) ? S_OK : E_OUTOFMEMORY;
        for (int c = 0; c < frame_.count; ++c) {
            const Component& k = frame_.components[c];
            const size_t bytes = size_t{k.gridWide} * k.gridHigh * 64 * sizeof(int16_t);
            if (!coefficients_[c].Allocate(bytes))
                return E_OUTOFMEMORY;
            // Later scans add to what is stored, and the refinement scans tell new coefficients
            // from known ones by zero, so all must start at zero.
            std::memset(coefficients_[c].get(), 0, bytes);
        }
        return S_OK;
    }

    // A table replaces the one with the same class and id, and scans already decoded are
    // unaffected. The id must be 0 to 3.
    void SetTable(const HuffmanTable& definition, int id, bool isAc) {
        (isAc ? ac_ : dc_)[id].Build(definition);
    }

    Refusal Scan(const Segment& sos, uint16_t restartInterval);

    // Progressive: every block through the inverse transform into the planes, then the
    // coefficients given back.
    HRESULT Finish() {
        if (!frame_.progressive)
            return S_OK;
        if (!AllocatePlanes(frame_, planes_))
            return E_OUTOFMEMORY;
        for (int c = 0; c < frame_.count; ++c) {
            const Component& k = frame_.components[c];
            Plane& plane = planes_->plane[c];
            for (uint32_t by = 0; by < k.gridHigh; ++by)
                for (uint32_t bx = 0; bx < k.gridWide; ++bx)
                    InverseDct(Block(c, bx, by), quant_[c], plane.Row(size_t{by} * 8) + bx * 8,
                               plane.stride);
            // Each component's coefficients are released as soon as its plane is done, to lower
            // the memory held.
            coefficients_[c].reset();
        }
        return S_OK;
    }

  private:
    int16_t* Block(int c, uint32_t bx, uint32_t by) {
        const Component& k = frame_.components[c];
        // Blocks lie row by row, 64 coefficients each: with a grid 10 wide, bx = 3 and by = 2 is
        // block 23, starting at coefficient 1472.
        return reinterpret_cast<int16_t*>(coefficients_[c].get()) +
               (size_t{by} * k.gridWide + bx) * 64;
    }

    bool DecodeBlock(BitReader& in, const ScanHeader& scan, int i, uint32_t bx, uint32_t by,
                     int32_t* predictor, uint32_t* eobRun) {
        // `i` is the place in the scan, which selects the Huffman tables; `c` is the component in
        // the frame, which selects the quantiser and the storage.
        const int c = scan.component[i];
        if (!frame_.progressive) {
            int16_t block[64];
            if (!DecodeSequential(in, dc_[scan.dcTable[i]], ac_[scan.acTable[i]], predictor, block))
                return false;
            Plane& plane = planes_->plane[c];
            InverseDct(block, quant_[c], plane.Row(size_t{by} * 8) + bx * 8, plane.stride);
            return true;
        }
        int16_t* block = Block(c, bx, by);
        // In a progressive frame a scan starting at 0 carries DC and any other carries AC; `ah` of
        // 0 marks the first pass over those bits, otherwise one more bit is added.
        if (scan.ss == 0) {
            if (scan.ah == 0)
                return DecodeDcFirst(in, dc_[scan.dcTable[i]], scan.al, predictor, block);
            DecodeDcRefine(in, scan.al, block);
            return true;
        }
        if (scan.ah == 0)
            return DecodeAcFirst(in, ac_[scan.acTable[i]], scan.ss, scan.se, scan.al, eobRun,
                                 block);
        return DecodeAcRefine(in, ac_[scan.acTable[i]], scan.ss, scan.se, scan.al, eobRun, block);
    }

    const BYTE* file_;
    const Frame& frame_;
    Planes* planes_;
    uint16_t quant_[3][64];
    HeapBuffer coefficients_[3];
    HuffmanDecoder dc_[4], ac_[4];
};

Refusal Decoder::Scan(const Segment& sos, uint16_t restartInterval) {
    ScanHeader scan;
    Refusal refusal;
    if (!ReadScanHeader(frame_, sos, &scan, &refusal))
        return refusal;
    BitReader in(file_, sos.entropyBegin, sos.entropyEnd);
    const Component& first = frame_.components[scan.component[0]];
    // A scan of one component is not interleaved: its unit is a single block, and it covers the
    // component's own blocks rather than whole MCUs.
    const bool single = scan.count == 1;
    const uint32_t mcusWide = single ? first.blocksWide : frame_.mcusWide;
    const uint64_t mcus = single ? uint64_t{first.blocksWide} * first.blocksHigh
                                 : uint64_t{frame_.mcusWide} * frame_.mcusHigh;
    int32_t predictor[3] = {};
    uint32_t eobRun = 0;
    int nextRestart = 0;
    uint32_t sinceRestart = 0;
    for (uint64_t m = 0; m < mcus; ++m) {
        // Tested before a unit is decoded, so no marker is expected after the last one. An
        // interval of 0 means no restarts.
        if (restartInterval && sinceRestart == restartInterval) {
            if (!in.Restart(nextRestart))
                return InvalidData("restart marker missing or out of order");
            nextRestart = (nextRestart + 1) & 7;
            // Nothing carries over a restart: DC prediction begins again from 0 and a pending
            // end-of-band run is dropped.
            predictor[0] = predictor[1] = predictor[2] = 0;
            eobRun = 0;
            sinceRestart = 0;
        }
        ++sinceRestart;
        const uint32_t mx = static_cast<uint32_t>(m % mcusWide);
        const uint32_t my = static_cast<uint32_t>(m / mcusWide);
        for (int i = 0; i < scan.count; ++i) {
            const Component& k = frame_.components[scan.component[i]];
            // In an interleaved scan a component with h = v = 2 has four blocks per MCU: at mx =
            // 3, my = 1 they are columns 6 and 7 of block rows 2 and 3.
            const int h = single ? 1 : k.h, v = single ? 1 : k.v;
            for (int y = 0; y < v; ++y)
                for (int x = 0; x < h; ++x)
                    if (!DecodeBlock(in, scan, i, mx * h + x, my * v + y, &predictor[i], &eobRun))
                        return InvalidData("entropy-coded data corrupt");
        }
    }
    // Truncated data need not fail in any block, so the reader is asked once after the last.
    if (in.Overran())
        return InvalidData("entropy-coded data cut short");
    return {};
}

}  // namespace

// S_OK means the planes are complete; S_FALSE means the file was refused, with the reason in
// `refusal` and the planes perhaps partly filled; a failing HRESULT means memory ran out.
HRESULT DecodeJpeg(const BYTE* file, size_t size, const Frame& frame, Planes* planes,
                   Refusal* refusal) {
    Decoder decoder(file, frame, planes);
    HRESULT hr = decoder.Prepare();
    if (FAILED(hr))
        return hr;
    SegmentReader reader(file, size);
    Segment s;
    uint16_t restartInterval = 0;
    while (reader.Next(&s, refusal) && s.marker != kEoi) {
        if (s.marker == kDht) {
            const BYTE* p = s.payload;
            size_t left = s.length;
            // One segment may define several tables; each read moves `p` and `left` past the table
            // it took.
            while (left) {
                HuffmanTable definition;
                int id = 0;
                bool isAc = false;
                if (!ReadHuffmanTable(&p, &left, &definition, &id, &isAc, refusal))
                    return S_FALSE;
                decoder.SetTable(definition, id, isAc);
            }
        } else if (s.marker == kDri) {
            // Two bytes, high one first: 1 and 0 give 256. The interval holds for the scans that
            // follow until another replaces it.
            restartInterval = static_cast<uint16_t>(s.payload[0] << 8 | s.payload[1]);
        } else if (s.marker == kSos) {
            *refusal = decoder.Scan(s, restartInterval);
            if (refusal->Refused())
                return S_FALSE;
        }
    }
    // The loop also ends when Next returns false, which may be a refusal, so that is settled
    // before Finish spends time and memory on the planes.
    if (refusal->Refused())
        return S_FALSE;
    return decoder.Finish();
}

}  // namespace jpeg
