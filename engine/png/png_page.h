// The PNG page form: one whole PNG file held in memory, adjusted and written as a PNG file.
// The engine reads and writes the format itself; zlib only inflates and deflates.
//
//   grey 8 and 16, with or without alpha    the grey tone table from the page's mean (16 bits:
//                                           engine/sixteen_bit_levels.h); alpha unchanged
//   RGB and RGBA, 8 and 16                  the colour level table on red, green and blue
//   palette, 1 to 8 bits                    PLTE through the level table; indices, tRNS kept
//   grey 1-bit                              the file written back as it came (after every
//                                           check), as 1-bit bitmaps are
//   grey 2- and 4-bit                       refused: reaches the application as written
//
// Adam7 pages stay interlaced; IHDR keeps its values; the chunks as png_write.h says.
#pragma once

#include <cstddef>

#include "engine/adjustment.h"
#include "engine/page_answer.h"
#include "platform/com_api.h"

// Adjusts one whole PNG file held in memory and writes the adjusted file into `destination`
// where it stands (DestinationWriter: Begin with the exact size, Put, Finish, size told by
// its rule), or refuses it before touching the destination: every chunk's length and CRC and
// the header are checked before anything is inflated, and inflating stops at what the header
// declares. PNG pages are never previewed: a crop other than the whole page is refused
// (E_INVALIDARG). Failed: memory refused (E_OUTOFMEMORY, nothing written) or the
// destination's failure, with the bytes it took.
PageAnswer AdjustPngPage(const BYTE* file, size_t size, IStream* destination,
                         const Adjustment& adjustment);

// Whether `head` starts with PNG's 8-byte signature.
bool LooksLikePng(const BYTE* head, size_t size);
