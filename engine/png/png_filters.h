// PNG's row filters (none, sub, up, average, Paeth): reversed when a page is read, chosen
// again for each row when it is written.
#pragma once

#include <cstddef>

#include "engine/png/png_header.h"
#include "platform/com_api.h"

// Reverses the filters of `pass`'s rows in `image` (the inflated data) in place, leaving each
// row's filter byte. Null, or "filter type above 4".
const char* UnfilterPass(BYTE* image, const PngPass& pass, unsigned step);

// The filter libpng's default adaptive choice takes for a row: each of the five applied, the one
// whose output, read as signed bytes, has the smallest sum of magnitudes (ties to the lower
// type). Writes the filter byte and the filtered row (1 + rowBytes bytes) to `out`. `prior` is
// the row above, unfiltered, or null for a pass's first row; `work` holds 4 x rowBytes bytes.
void FilterRowAdaptive(const BYTE* row, const BYTE* prior, size_t rowBytes, unsigned step,
                       BYTE* work, BYTE* out);
