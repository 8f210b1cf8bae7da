// The image data of a checked PNG file inflated into a block of exactly the size its header
// declares. Data beyond it is refused, not a larger output: inflating stops at the first byte
// past the declared rows.
#pragma once

#include <cstddef>

#include "engine/png/png_chunks.h"
#include "engine/png/png_step.h"

// Refused before anything is allocated when the compressed data could not hold the declared
// rows even at deflate's largest ratio (a few bytes claiming gigabytes).
PngStep CheckCompressedExtent(const PngLayout& layout);

// Inflates the IDAT chunks of `file` (which CheckPngChunks passed) into `out`, which holds
// `layout.header.imageBytes`. Refused: a corrupt stream, one that asks for a dictionary, ends
// early, never ends, gives more than declared, or is followed by more data. E_OUTOFMEMORY when
// zlib's memory is refused.
PngStep InflateImageData(const BYTE* file, size_t size, const PngLayout& layout, BYTE* out);
