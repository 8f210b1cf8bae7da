// The check of a whole JPEG file's structure before any entropy-coded byte is decoded, and the
// frame it describes: every size the decoder allocates comes from here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/jpeg/jpeg_segments.h"
#include "engine/jpeg/jpeg_tables.h"

namespace jpeg {

enum class ColourKind { kGrey, kYCbCr, kRgb };

struct Component {
    BYTE id = 0;
    int h = 1, v = 1;                         // sampling factors
    int tq = 0;                               // quantisation table slot
    uint32_t width = 0, height = 0;           // samples: the page's extent at this sampling
    uint32_t blocksWide = 0, blocksHigh = 0;  // blocks holding those samples
    uint32_t gridWide = 0, gridHigh = 0;      // blocks of the MCU grid (the plane's extent)
};

struct Frame {
    uint32_t width = 0, height = 0;
    bool progressive = false;
    int count = 0;  // 1 or 3
    Component components[3];
    int hmax = 1, vmax = 1;
    uint32_t mcusWide = 0, mcusHigh = 0;
    ColourKind colour = ColourKind::kGrey;
    uint16_t restartInterval = 0;  // the one in force at the first scan
    QuantTable quant[3];           // each component's table, as its scans used it
    int scans = 0;
};

// At most this many scans: a progressive file needs about ten; the check keeps every scan a
// new refinement, and this bounds the work a file of few bytes can ask for.
constexpr int kMaxScans = 256;

// Checks `file` from SOI to EOI (bytes after EOI are ignored) and describes its frame. The
// refusal names the first check that failed.
Refusal CheckJpegFile(const BYTE* file, size_t size, Frame* frame);

// The scan's components' frame indices and its MCU layout, from an SOS payload the check
// has accepted.
struct ScanHeader {
    int count = 0;
    int component[3] = {};  // frame indices
    int dcTable[3] = {}, acTable[3] = {};
    int ss = 0, se = 63, ah = 0, al = 0;
};
bool ReadScanHeader(const Frame& frame, const Segment& sos, ScanHeader* scan, Refusal* refusal);

}  // namespace jpeg
