// The adjusted PNG file made in memory from the source's chunks, in their order:
//
//   IHDR, IEND, and the ancillary chunks whose meaning holds (pHYs, gAMA, cHRM, sRGB, iCCP,
//   sBIT, tEXt, zTXt, iTXt, tIME, sPLT, hIST)          their bytes as they came
//   PLTE                                               its entries through the level table
//   IDAT                                               palette pages: as they came (indices
//                                                      unchanged); others: the adjusted rows
//                                                      filtered and deflated anew, in the first
//                                                      IDAT's place
//   bKGD, tRNS                                         grey and colour pages: mapped as the
//                                                      samples; palette pages: as they came
//   other ancillary chunks                             kept only if safe to copy
#pragma once

#include <cstddef>

#include "engine/byte_builder.h"
#include "engine/png/png_levels.h"
#include "engine/png/png_read.h"

// `page` as ReadPngPage left it, its samples already mapped (MapPngSamples) unless a palette
// page. E_OUTOFMEMORY when the file or the deflating's memory is refused.
HRESULT MakeAdjustedPng(const BYTE* file, size_t size, const PngPage& page, const PngTables& tables,
                        ByteBuilder* out);
