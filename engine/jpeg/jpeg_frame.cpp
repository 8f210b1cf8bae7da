/*
 * Walks a JPEG file's segments once and either fills a Frame from which the page can be decoded or
 * gives the reason for refusing the file. CheckJpegFile drives the walk: table segments update a
 * TableState, the frame header goes through ReadFrame, and each scan header goes through
 * CheckScan, which tests it against the tables and the Progress gathered so far. Segments are
 * judged in file order, so a scan sees just the tables defined before it. Entropy-coded data is
 * only measured here, not decoded. The colour kind is settled last, after EOI. A frame left behind
 * by a refusal may be partly filled.
 */
#include "engine/jpeg/jpeg_frame.h"

#include <cstring>

#include "engine/page_limits.h"

namespace jpeg {

namespace {

// Rounds up, so a partly covered block or MCU counts whole: 17 samples over 8 give (17 + 7) / 8 =
// 3. The sum is made in 64 bits so that it cannot wrap; b must not be 0.
uint32_t CeilDiv(uint64_t a, uint64_t b) {
    return static_cast<uint32_t>((a + b - 1) / b);
}

// The length is compared first, so memcmp never reads beyond a short payload. The count is passed
// because a prefix may hold a NUL.
bool HasPrefix(const Segment& s, const char* text, size_t count) {
    return s.length >= count && std::memcmp(s.payload, text, count) == 0;
}

// Fills the frame's geometry from the SOF payload. The first 6 bytes are fixed and give the
// component count; the exact length test that follows is what lets the loop read 3 bytes for each
// component.
Refusal ReadFrame(const Segment& sof, Frame* frame) {
    if (sof.marker != kSof0 && sof.marker != kSof1 && sof.marker != kSof2)
        return Unsupported("frame other than baseline, extended or progressive Huffman");
    if (sof.length < 6)
        return InvalidData("frame header cut short");
    const BYTE* p = sof.payload;
    if (p[0] != 8)
        return Unsupported("sample precision other than 8 bits");
    frame->height = static_cast<uint32_t>(p[1] << 8 | p[2]);
    frame->width = static_cast<uint32_t>(p[3] << 8 | p[4]);
    const int count = p[5];
    if (count == 4)
        return Unsupported("four components (CMYK or YCCK)");
    if (count != 1 && count != 3)
        return InvalidData("component count other than 1 or 3");
    if (sof.length != static_cast<size_t>(6 + 3 * count))
        return InvalidData("frame header length not its components'");
    if (frame->height == 0)
        return InvalidData("height 0 or defined by a DNL marker");
    if (frame->width == 0)
        return InvalidData("width 0");
    if (uint64_t{frame->width} * frame->height > kMaxPagePixels)
        return InvalidData("page larger than the page cap");
    frame->progressive = sof.marker == kSof2;
    frame->count = count;
    frame->hmax = frame->vmax = 1;
    for (int c = 0; c < count; ++c) {
        Component& k = frame->components[c];
        k.id = p[6 + 3 * c];
        // High four bits across, low four down: 0x21 is h = 2, v = 1.
        k.h = p[7 + 3 * c] >> 4;
        k.v = p[7 + 3 * c] & 15;
        k.tq = p[8 + 3 * c];
        // Besides limiting the layouts, this keeps the factors above 0, and hmax and vmax are
        // divisors below.
        if (k.h < 1 || k.h > 2 || k.v < 1 || k.v > 2)
            return InvalidData("sampling factor outside 1 to 2");
        if (k.tq > 3)
            return InvalidData("quantisation table slot outside 0 to 3");
        // Scans name components by id, so an id must lead to one component only.
        for (int d = 0; d < c; ++d)
            if (frame->components[d].id == k.id)
                return InvalidData("two components with one id");
        frame->hmax = k.h > frame->hmax ? k.h : frame->hmax;
        frame->vmax = k.v > frame->vmax ? k.v : frame->vmax;
    }
    frame->mcusWide = CeilDiv(frame->width, 8u * frame->hmax);
    frame->mcusHigh = CeilDiv(frame->height, 8u * frame->vmax);
    uint64_t samples = 0;
    for (int c = 0; c < count; ++c) {
        Component& k = frame->components[c];
        // Needs the final hmax and vmax, hence a second loop. With a width of 17 and hmax 2, a
        // component with h = 2 is 17 samples and 3 blocks wide, one with h = 1 is 9 samples and 2
        // blocks wide.
        k.width = CeilDiv(uint64_t{frame->width} * k.h, frame->hmax);
        k.height = CeilDiv(uint64_t{frame->height} * k.v, frame->vmax);
        k.blocksWide = CeilDiv(k.width, 8);
        k.blocksHigh = CeilDiv(k.height, 8);
        // One component: each block is an MCU of its own.
        k.gridWide = count == 1 ? k.blocksWide : frame->mcusWide * k.h;
        // The grid includes the blocks that only pad out the last MCU. For that width of 17 there
        // are 2 MCUs across, so the h = 2 component has 4 grid blocks for its 3 real ones.
        k.gridHigh = count == 1 ? k.blocksHigh : frame->mcusHigh * k.v;
        // A page of 1 by 16 pixels with factors 2x2, 1x1 and 1x1 takes 4 + 1 + 1 = 6 blocks, or
        // 384 samples for 16 pixels.
        samples += uint64_t{k.gridWide} * k.gridHigh * 64;
    }
    // Padding to whole MCUs may not multiply what the page cap admits (a page one pixel wide).
    if (samples > 3 * kMaxPagePixels)
        return InvalidData("page larger than the page cap once padded to whole blocks");
    return {};
}

// How the components of a 3-component frame are coded, as a careful decoder judges it: a JFIF
// segment means YCbCr; else an Adobe segment's transform (0: RGB); else ids 'R','G','B' mean
// RGB; anything else YCbCr.
ColourKind ColourOf(const Frame& frame, bool jfif, int adobeTransform) {
    if (frame.count == 1)
        return ColourKind::kGrey;
    if (jfif)
        return ColourKind::kYCbCr;
    // A transform of -1 means that no Adobe segment was seen; a byte read from one is 0 or more.
    if (adobeTransform >= 0)
        return adobeTransform == 0 ? ColourKind::kRgb : ColourKind::kYCbCr;
    const Component* k = frame.components;
    if (k[0].id == 'R' && k[1].id == 'G' && k[2].id == 'B')
        return ColourKind::kRgb;
    return ColourKind::kYCbCr;
}

// What the scans so far have coded of each component's coefficients: for a progressive
// frame the lowest bit position reached (-1: not yet), for a sequential one whether its scan
// came.
struct Progress {
    signed char bits[3][64];
    // Filling the bytes with 0xFF reads back as -1 in each entry because an entry is a single
    // byte.
    Progress() { std::memset(bits, -1, sizeof(bits)); }
};

// Which table slots the segments read so far have defined. An entry of quantTables means something
// only once its quant flag is set; for Huffman tables just the definition's presence is kept.
// quantUsed marks the slots a scan has relied on, whose contents may no longer change.
struct TableState {
    bool quant[4] = {};
    bool quantUsed[4] = {};
    bool dc[4] = {}, ac[4] = {};
    QuantTable quantTables[4];
};

// Checks one scan and records its effect: the scan count, each component's quantisation table and
// the coefficient bits reached. These are updated along the way, so nothing is rolled back when a
// later test refuses.
Refusal CheckScan(const Segment& sos, Frame* frame, TableState* tables, Progress* progress) {
    ScanHeader scan;
    Refusal refusal;
    if (!ReadScanHeader(*frame, sos, &scan, &refusal))
        return refusal;
    if (++frame->scans > kMaxScans)
        return InvalidData("more scans than any file needs");
    const bool dcScan = scan.ss == 0;
    if (frame->progressive) {
        // DC and AC coefficients may not share a progressive scan, and an AC band belongs to one
        // component. Sequential scans must stay out of this test: ReadScanHeader gives them the
        // band 0 to 63, which it would refuse.
        if (dcScan ? scan.se != 0 : (scan.se < scan.ss || scan.se > 63 || scan.count != 1))
            return InvalidData("progressive scan's spectral band not valid");
        // A first pass has ah = 0 and may stop at any bit up to 13; a refinement adds exactly one
        // bit, so ah = 2 requires al = 1.
        if (scan.al > 13 || (scan.ah != 0 && scan.al != scan.ah - 1))
            return InvalidData("progressive scan's bit positions not valid");
    }
    uint64_t blocks = 0;
    int blocksPerMcu = 0;
    for (int i = 0; i < scan.count; ++i) {
        const int c = scan.component[i];
        const Component& k = frame->components[c];
        blocksPerMcu += k.h * k.v;
        // A scan of one component codes only the blocks its samples reach, while an interleaved
        // one codes whole MCUs, padding included.
        blocks += scan.count == 1 ? uint64_t{k.blocksWide} * k.blocksHigh
                                  : uint64_t{frame->mcusWide} * frame->mcusHigh * k.h * k.v;
        if (!tables->quant[k.tq])
            return InvalidData("scan before its quantisation table");
        // A DC refinement scan needs no Huffman table, since it carries one plain bit for each
        // block. AC refinements still use codes.
        const bool needsDc = !frame->progressive || (dcScan && scan.ah == 0);
        const bool needsAc = !frame->progressive || !dcScan;
        if ((needsDc && !tables->dc[scan.dcTable[i]]) || (needsAc && !tables->ac[scan.acTable[i]]))
            return InvalidData("scan before its Huffman tables");
        if (!tables->quantUsed[k.tq]) {
            tables->quantUsed[k.tq] = true;
        }
        // The copy stays right for the component's later scans, because from here on CheckJpegFile
        // accepts only an identical table in this slot.
        frame->quant[c] = tables->quantTables[k.tq];
        signed char* bits = progress->bits[c];
        if (!frame->progressive) {
            // A sequential scan codes all 64 coefficients to the last bit, so a second one for the
            // component has nothing to add.
            if (bits[0] >= 0)
                return InvalidData("component coded by two sequential scans");
            std::memset(bits, 0, 64);
            continue;
        }
        if (!dcScan && bits[0] < 0)
            return InvalidData("progressive scan out of sequence");
        // Each coefficient must continue from where its last scan stopped. A first pass with al =
        // 2 turns -1 into 2; the next must have ah = 2 and al = 1. The second half of the test is
        // for coefficients already at 0, which a repeated first pass with ah = 0 would otherwise
        // match.
        for (int z = scan.ss; z <= scan.se; ++z) {
            if (scan.ah != (bits[z] < 0 ? 0 : bits[z]) || (scan.ah == 0 && bits[z] >= 0))
                return InvalidData("progressive scan out of sequence");
            bits[z] = static_cast<signed char>(scan.al);
        }
    }
    // Reachable although factors stop at 2: three components of 2x2 make 12 blocks.
    if (scan.count > 1 && blocksPerMcu > 10)
        return InvalidData("more than 10 blocks in an MCU");
    // Every block costs at least one bit of a DC code in a first DC scan, two in a sequential
    // one: a few bytes cannot declare millions of blocks.
    const uint64_t bitsPerBlock = frame->progressive ? (dcScan && scan.ah == 0 ? 1 : 0) : 2;
    // A sequential scan of 1,000,000 blocks must have at least 250,000 bytes. An AC scan counts 0
    // bits, as one EOB run can cover many blocks.
    if (blocks * bitsPerBlock > 8 * uint64_t{sos.entropyEnd - sos.entropyBegin})
        return InvalidData("entropy-coded data too short for the frame's blocks");
    return {};
}

}  // namespace

// Parses an SOS payload against the frame, turning component ids into indexes. On false, the
// refusal is set and the scan may be half filled.
bool ReadScanHeader(const Frame& frame, const Segment& sos, ScanHeader* scan, Refusal* refusal) {
    const BYTE* p = sos.payload;
    // The length is tested before the count is read. One component makes 6 bytes, three make 10,
    // so the reads below stay inside the payload.
    if (sos.length < 1 || p[0] < 1 || p[0] > frame.count ||
        sos.length != static_cast<size_t>(4 + 2 * p[0])) {
        *refusal = InvalidData("scan header not valid for the frame");
        return false;
    }
    scan->count = p[0];
    int last = -1;
    for (int i = 0; i < scan->count; ++i) {
        // Stays -1 when no id matches. As last also starts at -1, the single comparison below
        // refuses unknown, repeated and out-of-order components: 0 then 2 passes, 2 then 0 does
        // not.
        int found = -1;
        for (int c = 0; c < frame.count; ++c)
            if (frame.components[c].id == p[1 + 2 * i])
                found = c;
        // In frame order, each once.
        if (found <= last) {
            *refusal = InvalidData("scan names a component not in the frame, or twice");
            return false;
        }
        last = found;
        scan->component[i] = found;
        scan->dcTable[i] = p[2 + 2 * i] >> 4;
        scan->acTable[i] = p[2 + 2 * i] & 15;
        if (scan->dcTable[i] > 3 || scan->acTable[i] > 3) {
            *refusal = InvalidData("Huffman table slot outside 0 to 3");
            return false;
        }
    }
    const BYTE* tail = p + 1 + 2 * scan->count;
    scan->ss = tail[0];
    scan->se = tail[1];
    scan->ah = tail[2] >> 4;
    scan->al = tail[2] & 15;
    if (!frame.progressive) {
        // A sequential scan always codes the whole band; its fields are not read.
        scan->ss = 0;
        scan->se = 63;
        scan->ah = scan->al = 0;
    }
    return true;
}

// Clears the frame, then checks the file in one pass. Only a result that is not refused makes the
// frame fit to use.
Refusal CheckJpegFile(const BYTE* file, size_t size, Frame* frame) {
    *frame = Frame();
    SegmentReader reader(file, size);
    if (!reader.StartsWithSoi())
        return InvalidData("no SOI marker");
    TableState tables;
    Progress progress;
    bool haveFrame = false, jfif = false, ended = false;
    int adobeTransform = -1;
    uint16_t restartInterval = 0;
    Segment s;
    Refusal refusal;
    // The loop ends at EOI, on a refusal or when the segments run out; the tests after it tell
    // these apart. Bytes after EOI are not looked at.
    while (reader.Next(&s, &refusal)) {
        const BYTE m = s.marker;
        if (m == kEoi) {
            ended = true;
            break;
        }
        if (IsAppOrComment(m)) {
            // The 5 compared bytes include the NUL that ends the identifier.
            if (m == kApp0 && s.length >= 14 && HasPrefix(s, "JFIF\0", 5))
                jfif = true;
            // The transform is the twelfth payload byte, hence the minimum length. A later Adobe
            // segment replaces an earlier one's value.
            if (m == kApp14 && s.length >= 12 && HasPrefix(s, "Adobe", 5))
                adobeTransform = s.payload[11];
            continue;
        }
        switch (m) {
            case kDqt: {
                const BYTE* p = s.payload;
                size_t left = s.length;
                if (!left)
                    return InvalidData("quantisation table cut short");
                // One segment may hold several tables, so reading goes on until its payload is
                // used up.
                while (left) {
                    QuantTable table;
                    int id = 0;
                    if (!ReadQuantTable(&p, &left, &table, &id, &refusal))
                        return refusal;
                    // Repeating the same table is allowed. A different one is not, because the
                    // frame keeps a single table for each component.
                    if (tables.quantUsed[id] &&
                        std::memcmp(&table, &tables.quantTables[id], sizeof(table)) != 0)
                        return InvalidData("quantisation table changed after a scan used it");
                    tables.quantTables[id] = table;
                    tables.quant[id] = true;
                }
                break;
            }
            case kDht: {
                const BYTE* p = s.payload;
                size_t left = s.length;
                if (!left)
                    return InvalidData("Huffman table cut short");
                while (left) {
                    // Parsed here to validate it; the definition itself is then dropped and only
                    // its slot is marked.
                    HuffmanTable definition;
                    int id = 0;
                    bool isAc = false;
                    if (!ReadHuffmanTable(&p, &left, &definition, &id, &isAc, &refusal))
                        return refusal;
                    (isAc ? tables.ac : tables.dc)[id] = true;
                }
                break;
            }
            case kDri:
                if (s.length != 2)
                    return InvalidData("restart interval segment not 4 bytes");
                restartInterval = static_cast<uint16_t>(s.payload[0] << 8 | s.payload[1]);
                break;
            case kSos:
                if (!haveFrame)
                    return InvalidData("scan before the frame");
                if (frame->scans == 0)
                    frame->restartInterval = restartInterval;
                refusal = CheckScan(s, frame, &tables, &progress);
                if (refusal.Refused())
                    return refusal;
                break;
            case kDnl:
                return InvalidData("height 0 or defined by a DNL marker");
            case 0xDE:
            case 0xDF:
                return Unsupported("hierarchical frame");
            case 0xCC:
                return Unsupported("arithmetic coding");
            default:
                // The order of the tests matters: 0xC7 and 0xCF lie inside the later ranges but
                // are reported as lossless. What is left for ReadFrame is 0xC0 to 0xC2.
                if (m >= 0xC0 && m <= 0xCF && m != kDht && m != 0xC8) {
                    if (haveFrame)
                        return InvalidData("more than one frame");
                    if (m == 0xC3 || m == 0xC7 || m == 0xCB || m == 0xCF)
                        return Unsupported("lossless frame");
                    if (m >= 0xC5 && m <= 0xC7)
                        return Unsupported("hierarchical frame");
                    if (m >= 0xC9)
                        return Unsupported("arithmetic coding");
                    refusal = ReadFrame(s, frame);
                    if (refusal.Refused())
                        return refusal;
                    haveFrame = true;
                    break;
                }
                return InvalidData("marker of an unknown kind");
        }
    }
    // Comes first so that the reader's own reason is reported rather than a missing EOI.
    if (refusal.Refused())
        return refusal;
    if (!ended)
        return InvalidData("file ends before its EOI marker");
    if (!haveFrame)
        return InvalidData("no frame");
    if (frame->scans == 0)
        return InvalidData("no scan");
    // Only the DC coefficient is required: a progressive file that never codes some AC bands still
    // passes.
    for (int c = 0; c < frame->count; ++c)
        if (progress.bits[c][0] < 0)
            return InvalidData(frame->progressive ? "component whose DC coefficients no scan codes"
                                                  : "component without its scan");
    // Waits until here because APPn segments are accepted anywhere before EOI, even after the
    // scans.
    frame->colour = ColourOf(*frame, jfif, adobeTransform);
    return {};
}

}  // namespace jpeg
