// The adjusted file built in memory, directory by directory, in the source's byte order. Every
// entry keeps its tag, type and count; values that do not fit an entry are copied after their
// directory, so that data an offset points at moves with it. Rewritten: the strips' or tiles'
// offsets and byte counts (widened from SHORT to LONG when a value needs it), the offsets of
// sub-directories (EXIF, GPS, interoperability, SubIFDs: written before the directory that
// points at them, their own next-directory offset 0), and an adjusted palette page's colour map.
//
// Nothing is appended past the limit given (MostAdjustedTiffBytes, at most what 32-bit offsets
// reach): such a file is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/byte_builder.h"
#include "engine/tiff/tiff_layout.h"
#include "engine/tiff/tiff_page_pixels.h"
#include "engine/tiff/tiff_source.h"
#include "engine/tiff/tiff_verdict.h"

// The largest adjusted file a checked layout justifies: the source's size; for each page whose
// strips or tiles are encoded again, what its declared decoded bytes can take in its codec's
// worst case (MostEncodedBytes) beyond its source chunks' bytes; and the writer's own
// additions: for each chunk an offset and a byte count widened from SHORT to LONG and a byte of
// alignment, for each entry of a page's directory a byte of alignment for its value and one for
// a widened entry's moved value (all of it at most a quarter of the source's size), and 4 KiB
// for the header and the sub-directories. A file whose pages compress worse once adjusted is
// written; one whose kept chunks, directories or values are shared by several entries or pages
// (a small file that would write gigabytes) is still refused.
uint64_t MostAdjustedTiffBytes(const TiffLayout& layout);

class TiffFileWriter {
  public:
    // Writes into `out`, refusing to take it past `limit` bytes (and what 32-bit offsets reach).
    TiffFileWriter(const TiffSource& source, uint64_t limit, ByteBuilder& out);

    // The header: the source's byte order and signature, the first page's offset left at 0.
    TiffVerdict Header();
    // Writes the directory at `ifdAt` of the source with what it points at, its strips or
    // tiles from `chunks` (null: the source's bytes) and, given `colourMap`, that map for the
    // colour map's values. `*placedAt` is where the directory begins in the output.
    TiffVerdict Directory(size_t ifdAt, int depth, TiffChunkSource* chunks,
                          const uint16_t* colourMap, uint32_t* placedAt);
    // Sets the four bytes at `pointerAt` of the output (a next-directory offset) to `value`.
    void Link(size_t pointerAt, uint32_t value);

    // Where, in the output, the next-directory offset of the directory placed at `placedAt`
    // (from the source directory at `ifdAt`) lies.
    size_t NextPointerOf(size_t ifdAt, uint32_t placedAt) const {
        return placedAt + 2 + size_t{source_.EntryCount(ifdAt)} * kTiffEntryBytes;
    }

  private:
    TiffVerdict Room(size_t bytes) const;
    TiffVerdict Align();
    TiffVerdict Append(const void* bytes, size_t count);
    TiffVerdict WriteChunks(const TiffEntry& offsets, const TiffEntry& counts,
                            TiffChunkSource* chunks, uint32_t* newOffsets, uint32_t* newCounts);
    // The entry at `entryAt` of the output given `values` (count of them): its type SHORT only
    // if `type` was SHORT and every value fits.
    TiffVerdict PutNumbers(size_t entryAt, uint16_t type, const uint32_t* values, uint32_t count);

    const TiffSource& source_;
    ByteBuilder& out_;
    uint64_t limit_;
};
