// Hostile sources, each built by hand to show one way a driver stream can try to make the
// filter hand out memory, take the service down or write far more than it was given: 1-bit
// run-length files whose codes skip pixels, run-length bombs, other codecs' files, headers
// declaring far more pixels than follow. Each row carries the exact refusal every build gives.
// They join the malformed-bitmap table (and so the seed corpus and the Windows tests).
//
// Standard library only, as malformed_bitmaps.h.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/malformed_bitmaps.h"

namespace hostile_bitmaps {

using malformed_bitmaps::Bytes;

// The refusals, as the 32-bit values of their HRESULTs.
constexpr uint32_t kInvalidData = 0x8007000Du;         // HRESULT_FROM_WIN32(ERROR_INVALID_DATA)
constexpr uint32_t kInvalidPixelFormat = 0x800707D0u;  // ..(ERROR_INVALID_PIXEL_FORMAT)

// A bitmap file header and 40-byte info header for `width` x `height` at `bits`, with
// `compression`, `paletteEntries` grey entries, and `pixels` after them.
Bytes File(int32_t width, int32_t height, int bits, uint32_t compression, uint32_t paletteEntries,
           const Bytes& pixels);

// 1 bit, BI_RLE8 or BI_RLE4: a few literal pixels, then a delta, an end of line and an end
// of bitmap, which leave most of the page's pixels without a value.
Bytes OneBitRunLengthSkipping(uint32_t compression);
// 64 bytes: 1 bit, BI_RLE8, 32767 x 32767, nothing but an end of bitmap.
Bytes RunLengthBomb();
// Other codecs' files, as their signatures and first headers (a decoder picks its codec
// from them): little-endian TIFF with an image file directory, JPEG (JFIF) and PNG.
Bytes SmallTiff();
Bytes SmallJpeg();
Bytes SmallPng();
// An 8-bit header and grey palette (1,078 bytes) declaring width x height, and no pixels.
Bytes GreyHeaderOnly(int32_t width, int32_t height);
// A 24-bit header declaring 4000 x 4000, with one row of pixels.
Bytes ColourOneRowOf4000();

// The rows, each with its exact refusal.
std::vector<malformed_bitmaps::Named> HostileFiles();

}  // namespace hostile_bitmaps
