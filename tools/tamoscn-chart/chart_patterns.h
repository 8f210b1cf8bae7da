// The test charts: text-free pages of gradients, steps, fine lines and colour fields whose
// layout scales with the page size, so that any size from 1 × 1 up gives a complete chart.
#pragma once

#include "tools/tamoscn-chart/raster.h"

namespace chart {

// An 8-bit grey chart (1 channel): ramps, step wedges, line gratings, a checkerboard with
// rings, and patches near black and near white where clipping shows first.
Raster MakeGreyChart(int width, int height);

// A colour chart (3 channels): full colour bars, a hue wheel, channel ramps, a hue sweep,
// coloured line pairs and a row of mixed patches.
Raster MakeColourChart(int width, int height);

}  // namespace chart
