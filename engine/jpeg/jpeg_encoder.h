// The engine's baseline JPEG writer: the planes of a page coded with the source file's
// quantisation tables, component ids, sampling factors and restart interval, and Huffman
// tables optimised for this page (a first pass counts the symbols, a second codes them,
// each computing the blocks' transforms afresh, so no coefficients are kept). Every APPn and
// COM segment of the source goes into the file byte for byte, in order, after SOI.
#pragma once

#include <cstddef>

#include "engine/byte_builder.h"
#include "engine/jpeg/jpeg_frame.h"
#include "engine/jpeg/jpeg_planes.h"

namespace jpeg {

// `source` is the checked file `frame` describes; `planes` the page to code (samples outside
// each component's extent are not read: its last row and column stand in for them).
// S_OK, or E_OUTOFMEMORY when `out` cannot grow.
HRESULT EncodeJpeg(const BYTE* source, size_t size, const Frame& frame, const Planes& planes,
                   ByteBuilder* out);

}  // namespace jpeg
