// The engine's baseline JPEG writer: the planes of a page coded with the source file's
// quantisation tables, component ids, sampling factors and restart interval, and Huffman
// tables optimised for this page (a first pass counts the symbols, a second codes them). The
// first pass packs each block's quantised coefficients into the plane's 64 bytes its samples
// held, where they fit, so the second codes them without the transform again: the planes are
// spent by the writer. Every APPn and COM segment of the source goes into the file byte for
// byte, in order, after SOI.
#pragma once

#include <cstddef>

#include "engine/byte_builder.h"
#include "engine/jpeg/jpeg_frame.h"
#include "engine/jpeg/jpeg_planes.h"

namespace jpeg {

// `source` is the checked file `frame` describes; `planes` the page to code (samples outside
// each component's extent are not read: its last row and column stand in for them), no
// longer the page once coded. S_OK, or E_OUTOFMEMORY when `out` cannot grow or the blocks'
// record of what they hold is refused.
HRESULT EncodeJpeg(const BYTE* source, size_t size, const Frame& frame, Planes* planes,
                   ByteBuilder* out);

}  // namespace jpeg
