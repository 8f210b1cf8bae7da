// Uncompressed bitmap files for the chart tool, read and written in the file's little-endian
// layout through the project's bitmap format module (platform/bitmap_format.h) and the engine's
// kinds table and parts' places (engine/source_checks.h), in both builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tamoscn-chart/raster.h"

namespace chart {

// Pixels per metre for a resolution in dots per inch, rounded to the nearest whole number.
int32_t DpiToPelsPerMeter(int dpi);

// Encodes `image` as a bottom-up uncompressed bitmap file: a 1-channel image as 8 bits with a
// 256-entry grey palette (bits must be 8), a 3-channel image as 24 or 32 bits. Returns false
// with a message for a combination it does not write.
bool EncodeBmp(const Raster& image, int bits, int dpi, std::vector<uint8_t>* file,
               std::string* error);

// What a decoded file declared, for messages and tests.
struct BmpInfo {
    int width = 0;
    int height = 0;  // always positive
    int bits = 0;
    bool topDown = false;
};

// Decodes an uncompressed bitmap file into a 3-channel image, either row order: the pixel kinds
// of the engine's table (engine/source_checks.h: 1, 8, 16, 24 and 32 bits), 4-bit palettes and
// 32-bit bit fields of any contiguous masks. Every header field is checked against the data
// before anything is allocated; a file that does not hold what it declares is refused with a
// message and `image` is left untouched.
bool DecodeBmp(const uint8_t* data, size_t size, Raster* image, BmpInfo* info, std::string* error);

}  // namespace chart
