// A marker spread through freed memory, so that a test can tell whether an output carries
// bytes its input did not give: process memory a decoder reused, or an earlier image.
//
//     SpreadMarker();                          // heap blocks full of it, freed
//     ... run an earlier image made of it (MarkerImage), then the case ...
//     EXPECT_FALSE(HoldsMarker(output));
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace memory_marker {

// Eight bytes that no test image or adjusted level sequence makes by chance.
constexpr uint8_t kMarker[8] = {0xA5, 0x4D, 0x41, 0x52, 0x4B, 0x5A, 0xC3, 0x3C};

// Allocates blocks of the process heap and of the C++ heap, from 4 KiB to 32 MiB, fills them
// with the marker and frees them again.
void SpreadMarker();

// `count` bytes of the marker repeated from its first byte.
std::vector<uint8_t> MarkerBytes(size_t count);

// A well-formed `bits` bitmap file (24 or 8) of width x height whose pixel bytes are the
// marker: an earlier user's image.
std::vector<uint8_t> MarkerImage(int bits, int32_t width, int32_t height);

// True when `bytes` hold the marker's eight bytes in a row, at any offset.
bool HoldsMarker(const std::vector<uint8_t>& bytes);

}  // namespace memory_marker
