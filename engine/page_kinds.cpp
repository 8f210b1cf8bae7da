#include "engine/page_kinds.h"

namespace {

using bitmap_format::kMasks32;
using bitmap_format::kMasks555;
using bitmap_format::kMasks565;

// 1, 8 and 24 bits: BI_RGB only. Run-length data never reaches a decoder: decoders leave the
// pixels that its codes skip as whatever memory held (process memory, or an earlier user's
// image, in the output), and a few bytes of codes can declare a page of gigabytes. BI_JPEG,
// BI_PNG and unknown compressions are nothing these paths adjust; 24-bit bit fields are no
// layout a scanner delivers.
// 16 bits: 5-5-5 as BI_RGB; 5-5-5 and 5-6-5 bit fields. Other 16-bit masks: one decoder loads
// some of them as 32-bit pixels whose colours are not decoded by the masks, another refuses them.
// 32 bits: only blue-green-red in whole bytes (what scanners deliver). Some decoders place
// other orders right, others refuse them, and one reads outside a bottom-up x-b-g-r file and
// takes the process down: one verdict for every platform, and no decoder is handed a file it
// faults on. An alpha mask is not examined: decoders ignore it.
// 2 bits: one decoder refuses them (as out of memory), another turns them into 32 bits.
// 4 bits, plain or run-length: drawn into the 16-colour halftone palette of a 4-bit
// destination on one platform (a quantised, wrong picture), black on another, and written at
// 24 bits it would be an output six times its input. Any other count is no bitmap depth.
const PageKind kKinds[] = {
    {1, BI_RGB, {}, KindRoute::kRewritten},
    {8, BI_RGB, {}, KindRoute::kGreyTable},
    {16, BI_RGB, {}, KindRoute::kDecoder},
    {16, BI_BITFIELDS, kMasks555, KindRoute::kDecoder},
    {16, BI_BITFIELDS, kMasks565, KindRoute::kDecoder},
    {24, BI_RGB, {}, KindRoute::kPlainColour},
    {32, BI_RGB, {}, KindRoute::kPlainColour},
    {32, BI_BITFIELDS, kMasks32, KindRoute::kPlainColour},
};

}  // namespace

const PageKind* FindPageKind(WORD bits, DWORD compression, const bitmap_format::Masks& masks) {
    for (const PageKind& kind : kKinds)
        if (kind.bits == bits && kind.compression == compression &&
            (compression != BI_BITFIELDS || kind.masks == masks))
            return &kind;
    return nullptr;
}

bool HasBitFieldKind(WORD bits) {
    for (const PageKind& kind : kKinds)
        if (kind.bits == bits && kind.compression == BI_BITFIELDS)
            return true;
    return false;
}
