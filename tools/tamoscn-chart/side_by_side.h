// Places two pictures next to each other for a before-and-after view.
#pragma once

#include "tools/tamoscn-chart/raster.h"

namespace chart {

constexpr int kSideBySideGap = 16;  // pixels of background between the two pictures

// A 3-channel image with `left` at x 0 and `right` after the gap, both top-aligned, on a mid
// grey background. Both inputs must be 3-channel; returns false when the result would exceed
// the tool's size caps.
bool ComposeSideBySide(const Raster& left, const Raster& right, Raster* out);

}  // namespace chart
