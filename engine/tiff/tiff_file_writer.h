// The adjusted file built in memory, directory by directory, in the source's byte order. Every
// entry keeps its tag, type and count; values that do not fit an entry are copied after their
// directory, so that data an offset points at moves with it. Rewritten: the strips' or tiles'
// offsets and byte counts (widened from SHORT to LONG when a value needs it), the offsets of
// sub-directories (EXIF, GPS, interoperability, SubIFDs: written before the directory that
// points at them, their own next-directory offset 0), and an adjusted palette page's colour map.
//
// Nothing is appended past the limit given (the source's size and 15 % more, at most what
// 32-bit offsets reach): such a file is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/byte_builder.h"
#include "engine/tiff/tiff_page_pixels.h"
#include "engine/tiff/tiff_source.h"
#include "engine/tiff/tiff_verdict.h"

class TiffFileWriter {
  public:
    TiffFileWriter(const TiffSource& source, ByteBuilder& out);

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
