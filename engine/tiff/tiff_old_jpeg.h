// A directory with old-JPEG offsets (the interchange format's offset, or the quantisation and
// Huffman tables' offsets) is kept whole: those offsets and its strips or tiles may point into
// one another (the interchange format often holds the strips), so every range they point at is
// gathered, ranges that overlap or touch are copied as one, and every offset moves with the
// range it lies in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/heap_buffer.h"
#include "engine/tiff/tiff_source.h"
#include "engine/tiff/tiff_verdict.h"

bool IsOldJpegPointer(uint16_t tag);
// 0 for the interchange format's offset, 1 to 3 for the quantisation, DC and AC tables'.
inline int OldJpegPointerIndex(uint16_t tag) {
    return tag == tiff_tag::kJpegInterchange ? 0 : tag - tiff_tag::kJpegQTables + 1;
}

class TiffOldJpegRanges {
  public:
    struct Range {
        uint64_t begin;
        uint64_t end;
        uint64_t placed;  // where the range begins in the output, once copied
    };

    // Whether the directory at `ifdAt` (its entries' values checked to lie in the file) has
    // old-JPEG offsets (Has()); then the ranges they and its strips or tiles point at, each
    // checked to lie in the file (a refusal otherwise), merged.
    TiffVerdict Collect(const TiffSource& source, size_t ifdAt);
    bool Has() const { return has_; }
    size_t Count() const { return count_; }
    Range& At(size_t index) { return reinterpret_cast<Range*>(ranges_.get())[index]; }
    // Where the byte at `offset` of the source (inside one of the ranges) lies in the output.
    uint64_t Moved(uint64_t offset) const;

  private:
    TiffVerdict Gather(const TiffSource& source, size_t ifdAt, Range* ranges, size_t* count) const;

    HeapBuffer ranges_;
    size_t count_ = 0;
    bool has_ = false;
};
