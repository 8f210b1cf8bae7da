/*
 * Copies two RGB pictures row by row onto one canvas, wide enough for both and the gap and as high
 * as the taller one.
 */
#include "tools/tamoscn-chart/side_by_side.h"

#include <algorithm>
#include <cstring>

namespace chart {

bool ComposeSideBySide(const Raster& left, const Raster& right, Raster* out) {
    if (left.channels != 3 || right.channels != 3)
        return false;
    // Summed in 64 bits, so the widths cannot overflow before the size check.
    const int64_t width = int64_t(left.width) + kSideBySideGap + right.width;
    const int64_t height = std::max(left.height, right.height);
    if (!SizeIsAcceptable(width, height))
        return false;
    Raster image(int(width), int(height), 3);
    std::fill(image.pixels.begin(), image.pixels.end(), uint8_t(128));
    for (int y = 0; y < left.height; ++y) {
        std::memcpy(image.Row(y), left.Row(y), left.RowBytes());
    }
    // In bytes: a left picture 30 pixels wide gives (30 + 16) * 3 = 138.
    const size_t rightOffset = size_t(left.width + kSideBySideGap) * 3;
    for (int y = 0; y < right.height; ++y) {
        std::memcpy(image.Row(y) + rightOffset, right.Row(y), right.RowBytes());
    }
    *out = std::move(image);
    return true;
}

}  // namespace chart
