// Which columns of a region's output row a source supplies.
#pragma once

#include <cstdint>

// Columns j of an output row in [first, end): those whose source column left + j lies in
// [0, sourceWidth). Both are within [0, width], and first <= end.
struct ColumnSpan {
    int64_t first;
    int64_t end;
};

inline ColumnSpan ColumnsInside(int64_t left, int64_t width, int64_t sourceWidth) {
    int64_t first = left < 0 ? -left : 0;
    if (first > width)
        first = width;
    int64_t end = sourceWidth - left;
    if (end > width)
        end = width;
    if (end < first)
        end = first;
    return {first, end};
}
