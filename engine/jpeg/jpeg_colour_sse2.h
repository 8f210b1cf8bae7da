// The colour page's conversion of jpeg_adjust_planes.cpp eight samples at a time with SSE2
// (x86-64's baseline, so both builds have it): YCbCr to RGB, each of R, G and B through the
// level table, back to YCbCr, with exactly the results of the one-at-a-time form (YccToRgb,
// the table, RgbToYcc).
#pragma once

#include <cstddef>

#include "platform/com_api.h"

#if defined(__SSE2__) || defined(_M_X64)
#define TAMOSCN_JPEG_COLOUR_SSE2 1

namespace jpeg {

// Samples 0 .. n - 1 of one row of each component at the page's sampling, in place, for n
// the largest multiple of 8 not past `width`; n is returned (the caller converts the rest).
size_t AdjustYccRowSse2(BYTE* y, BYTE* cb, BYTE* cr, size_t width, const BYTE table[256]);

}  // namespace jpeg

#endif
