/*
 * Builds the input of the load programs: a fixed table of job kinds, and from a kind, a variant
 * number and a page size one complete job with its settings, bitmap file and, for previews,
 * selected area. Everything is computed from the arguments, with no random numbers or clock, so a
 * job can be rebuilt exactly. Jobs point into the table instead of copying their kind, which
 * relies on the table staying unchanged once built.
 */
#include "tests/load/load_pages.h"

#include <cstring>

#include "tests/support/bitmap_builder.h"

namespace load {

namespace {

// A busy pattern per depth (no pass can skip work), shifted by the variant.
uint32_t PatternValue(int bits, int variant, LONG x, LONG y) {
    // Variants 0, 1 and 2 give seeds 0, 41 and 82, which still differ after the reductions below
    // (modulo 7, and the masks of 5 and 8 bits). The arithmetic is unsigned, so it wraps without
    // undefined behaviour.
    const uint32_t seed = static_cast<uint32_t>(variant) * 41u;
    const uint32_t level = (static_cast<uint32_t>(x) * 7u + static_cast<uint32_t>(y) * 3u + seed) ^
                           (static_cast<uint32_t>(x) >> 3);
    switch (bits) {
        case 1:
            // Sets three of every seven pixels along a row. With variant 0 and y = 0, x = 0 gives
            // 0 and sets the pixel, while x = 1 gives 3 and does not.
            return (static_cast<uint32_t>(x) * 3u + static_cast<uint32_t>(y) * 5u + seed) % 7u < 3u;
        case 8:
            return level & 0xFFu;
        case 16: {  // 5-5-5
            const uint32_t r = level & 0x1Fu, g = (level >> 2) & 0x1Fu, b = (y + seed) & 0x1Fu;
            return r << 10 | g << 5 | b;
        }
        default: {
            const uint32_t r = level & 0xFFu, g = (level * 5u + 17u) & 0xFFu,
                           b = (static_cast<uint32_t>(y) + seed) & 0xFFu;
            // Only 32-bit pixels have a fourth byte, which is filled with 0xFF; for 24 bits it
            // stays zero.
            return bits == 32 ? 0xFF000000u | r << 16 | g << 8 | b : r << 16 | g << 8 | b;
        }
    }
}

}  // namespace

const std::vector<JobKind>& JobKinds() {
    // Built on the first call, which C++ makes safe between threads, and constant afterwards, so
    // that pointers to its elements stay valid.
    static const std::vector<JobKind> kinds = {
        {"grey8", false, 8, 150, 300},        {"rgb24", false, 24, 150, 300},
        {"rgb32", false, 32, -120, 200},      {"rgb16", false, 16, 100, -150},
        {"mono1", false, 1, 150, 300},        {"pass24", false, 24, 0, 0},
        {"grey8-preview", true, 8, 200, 100}, {"rgb24-preview", true, 24, 200, 100},
        {"mono1-preview", true, 1, 200, 100},
    };
    return kinds;
}

// The match is exact, and the pointer goes into the static table, so callers may keep it.
const JobKind* FindJobKind(const char* name) {
    for (const JobKind& kind : JobKinds()) {
        if (std::strcmp(kind.name, name) == 0)
            return &kind;
    }
    return nullptr;
}

// For grey8, variant 2 on a 97x65 page, this gives brightness 150 + 74 = 224, contrast 300 - 58 =
// 242 and a bitmap of 103x69 pixels.
Job MakeJob(const JobKind& kind, int variant, LONG width, LONG height) {
    Job job;
    job.kind = &kind;
    job.variant = variant;
    // A kind with both settings at 0 must keep them in every variant. Otherwise pass24 would get
    // 37 and -29 in variant 1 and no longer be a pass-through job; its variants differ in pixels
    // and size alone.
    const bool neutral = kind.brightness == 0 && kind.contrast == 0;
    job.brightness = neutral ? 0 : kind.brightness + 37 * variant;
    job.contrast = neutral ? 0 : kind.contrast - 29 * variant;
    const LONG w = width + 3 * variant;
    const LONG h = height + 2 * variant;
    job.file = test_bitmaps::BitmapBuilder(w, h, kind.bits)
                   .Resolution(11811, 11811)  // 300 dpi
                   .Fill([&](LONG x, LONG y) { return PatternValue(kind.bits, variant, x, y); })
                   .Build();
    if (kind.preview) {
        // Inside the page, its offsets and extents different for every variant.
        job.scanArea.left = w / 5 + variant;
        job.scanArea.top = h / 6 + variant;
        // Variant 1 on an 850x1100 page has w = 853 and h = 1102, which gives left 171, top 184,
        // right 171 + 511 = 682 and bottom 184 + 551 = 735.
        job.scanArea.right = job.scanArea.left + w * 3 / 5;
        job.scanArea.bottom = job.scanArea.top + h / 2;
    }
    return job;
}

}  // namespace load
