// The colour page's chroma filters of jpeg_adjust_planes.cpp for components at half the
// page's width, sixteen samples at a time with SSE2 (x86-64's baseline, so both builds have
// it), with exactly the one-at-a-time loops' results: the triangle filter up (3/4 nearer, 1/4
// further, its alternating rounding) and the box filter down (alternating rounding).
#pragma once

#include <cstddef>

#include "platform/com_api.h"

#if defined(__SSE2__) || defined(_M_X64)
#define TAMOSCN_JPEG_RESAMPLE_SSE2 1

namespace jpeg {

// Output samples 2x and 2x + 1 of a row of `width` samples (width > 2) for x from 1 up to
// the returned n (not past width - 1), as UpsampleRow gives them: `further` the next nearest
// row when the component is subsampled vertically too, else null.
size_t UpsampleInteriorSse2(const BYTE* closest, const BYTE* further, size_t width, BYTE* out);

// Output samples 0 up to the returned n of a row halved in width, as DownsampleRow gives them
// where no input column is past `pageWidth` - 1: `lower` the row below `upper` when the
// component is halved vertically too, else null.
size_t DownsampleRowSse2(const BYTE* upper, const BYTE* lower, size_t width, size_t pageWidth,
                         BYTE* out);

}  // namespace jpeg

#endif
