// The bitmap kinds the engine takes, in one table (page_kinds.cpp): for each bit count,
// compression and masks, the route its pages take. The source check admits only these kinds,
// the entry sends each page on its kind's route, and the plain colour route maps the rows of the
// kinds whose route says so. A new pixel kind is a row there (and, on the host, what the
// platform's decoder stand-in makes of it).
#pragma once

#include "platform/bitmap_file.h"
#include "platform/bitmap_format.h"
#include "platform/com_api.h"

enum class KindRoute {
    kRewritten,    // decoded and written unchanged (1 bit)
    kGreyTable,    // the grey tone table from the mean (8 bits)
    kDecoder,      // decoded and drawn through the colour matrix
    kPlainColour,  // mapped through the level table where it lies; else as kDecoder
};

struct PageKind {
    WORD bits;
    DWORD compression;           // BI_RGB or BI_BITFIELDS
    bitmap_format::Masks masks;  // BI_BITFIELDS: the masks it declares; else all 0
    KindRoute route;
};

// The kind of `bits` and `compression` (with BI_BITFIELDS, of `masks` too); null when the
// engine takes no such kind.
const PageKind* FindPageKind(WORD bits, DWORD compression, const bitmap_format::Masks& masks);

// Whether some kind has `bits` in bit fields: only then are a page's masks read.
bool HasBitFieldKind(WORD bits);
