// PNG output for the before-and-after pictures (host build with libpng only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tamoscn-chart/raster.h"

namespace chart {

// True when this build can write PNG files.
bool PngAvailable();

// Encodes a 3-channel image as an 8-bit RGB PNG. Returns false with a message when the image
// is not 3-channel, the encoder fails, or this build has no PNG support.
bool EncodePng(const Raster& image, std::vector<uint8_t>* file, std::string* error);

}  // namespace chart
