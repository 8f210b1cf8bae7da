// A decoded page as a JPEG codes it: one plane of 8-bit samples per component, at the
// component's sampling, padded to its whole MCU grid.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/heap_buffer.h"
#include "engine/jpeg/jpeg_frame.h"

namespace jpeg {

struct Plane {
    HeapBuffer samples;
    size_t stride = 0;  // the grid's width in samples
    size_t rows = 0;    // the grid's height in samples
    // Columns of each row that hold samples: past them (and past the component's rows) the
    // encoder repeats the last. 0: the component's own width.
    size_t columns = 0;
    BYTE* Row(size_t y) { return samples.get() + y * stride; }
    const BYTE* Row(size_t y) const { return samples.get() + y * stride; }
};

struct Planes {
    Plane plane[3];
    int count = 0;
};

// One plane per component of `frame`, at its grid's size; false if refused.
bool AllocatePlanes(const Frame& frame, Planes* planes);

}  // namespace jpeg
