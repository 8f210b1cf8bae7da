// The writer's segments before the scans: the quantisation tables, the frame, the Huffman
// tables optimised for the page's symbol counts, the restart interval.
#pragma once

#include <cstdint>

#include "engine/byte_builder.h"
#include "engine/jpeg/jpeg_frame.h"
#include "engine/jpeg/jpeg_huffman_code.h"

namespace jpeg {

// Each Huffman symbol's count, by table slot: 0 for luma, 1 for the chroma sharing one pair.
struct SymbolCounts {
    uint64_t dc[2][256] = {};
    uint64_t ac[2][256] = {};
};

struct HuffmanCodes {
    HuffmanEncoder dc[2], ac[2];
};

// DQT for each slot the components use, once, with the values the source coded; SOF0 (SOF1
// when a table has 16-bit values) with the frame's ids and sampling factors; DHT for the
// tables of `counts`, whose codes go into `codes`; DRI when the frame restarts. False when
// `out` cannot grow.
bool WriteTables(const Frame& frame, const SymbolCounts& counts, HuffmanCodes* codes,
                 ByteBuilder* out);

}  // namespace jpeg
