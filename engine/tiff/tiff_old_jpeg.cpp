/*
 * Finds the byte ranges that a directory's old-JPEG offsets and its strips or tiles point at, and
 * translates offsets in the source into offsets in the output. Collect has Gather walk the
 * directory twice, once to count and once to fill a block of that size, then sorts and merges the
 * ranges in place. Moved searches the merged ranges and relies on their order and on each `placed`
 * having been set through At.
 */
#include "engine/tiff/tiff_old_jpeg.h"

#include <algorithm>

namespace {

const char* const kPastTheEnd = "old-JPEG data past the end of the file";

const uint16_t kChunkTags[2][2] = {{tiff_tag::kStripOffsets, tiff_tag::kStripByteCounts},
                                   {tiff_tag::kTileOffsets, tiff_tag::kTileByteCounts}};

}  // namespace

bool IsOldJpegPointer(uint16_t tag) {
    return tag == tiff_tag::kJpegInterchange || tag == tiff_tag::kJpegQTables ||
           tag == tiff_tag::kJpegDcTables || tag == tiff_tag::kJpegAcTables;
}

// With `ranges` null, only counts them.
TiffVerdict TiffOldJpegRanges::Gather(const TiffSource& s, size_t ifdAt, Range* ranges,
                                      size_t* count) const {
    *count = 0;
    auto add = [&](uint64_t at, uint64_t bytes) {
        if (ranges)
            ranges[*count] = {at, at + bytes, 0};
        ++*count;
    };
    // Without a length tag the interchange range is empty, yet it is still recorded, which gives
    // its offset a range to move with.
    uint32_t interchangeBytes = 0;
    if (!s.Number(ifdAt, tiff_tag::kJpegInterchangeLength, 0, &interchangeBytes))
        return TiffVerdict::Corrupt("old-JPEG offsets neither SHORT nor LONG");
    bool seen[4] = {};  // the first entry of each tag is the one read and moved
    const uint16_t entries = s.EntryCount(ifdAt);
    for (uint16_t i = 0; i < entries; ++i) {
        const TiffEntry e = s.Entry(ifdAt, i);
        if (!IsOldJpegPointer(e.tag) || seen[OldJpegPointerIndex(e.tag)])
            continue;
        seen[OldJpegPointerIndex(e.tag)] = true;
        if (e.type != kTiffShort && e.type != kTiffLong)
            return TiffVerdict::Corrupt("old-JPEG offsets neither SHORT nor LONG");
        for (uint32_t k = 0; k < e.count; ++k) {
            const uint64_t at = s.Value(e, k);
            uint64_t bytes = 0;
            if (e.tag == tiff_tag::kJpegInterchange) {
                bytes = interchangeBytes;
            } else if (e.tag == tiff_tag::kJpegQTables) {
                bytes = 64;
            } else {
                // A Huffman table: 16 code counts, then as many values as they add up to.
                if (!s.Holds(at, 16))
                    return TiffVerdict::Corrupt(kPastTheEnd);
                // The 16 counts had to be checked before they could be read; counts that add up to
                // 12 make a table of 28 bytes.
                bytes = 16;
                for (int n = 0; n < 16; ++n)
                    bytes += s.file[at + n];
            }
            if (!s.Holds(at, bytes))
                return TiffVerdict::Corrupt(kPastTheEnd);
            add(at, bytes);
        }
    }
    // The strips or tiles (checked to lie in the file with the directory).
    for (const auto& tags : kChunkTags) {
        TiffEntry offsets, counts;
        if (s.Find(ifdAt, tags[0], &offsets) && s.Find(ifdAt, tags[1], &counts))
            for (uint32_t k = 0; k < offsets.count && k < counts.count; ++k)
                add(s.Value(offsets, k), s.Value(counts, k));
    }
    return TiffVerdict::Go();
}

TiffVerdict TiffOldJpegRanges::Collect(const TiffSource& s, size_t ifdAt) {
    has_ = false;
    count_ = 0;
    const uint16_t entries = s.EntryCount(ifdAt);
    for (uint16_t i = 0; i < entries; ++i)
        has_ = has_ || IsOldJpegPointer(s.Entry(ifdAt, i).tag);
    if (!has_)
        return TiffVerdict::Go();
    size_t count = 0;
    // This pass also makes every check, and the second reads the same entries, so it yields the
    // same count and cannot overrun the block.
    TiffVerdict verdict = Gather(s, ifdAt, nullptr, &count);
    if (!verdict.Ok())
        return verdict;
    if (!ranges_.Allocate((count ? count : 1) * sizeof(Range)))
        return TiffVerdict::OutOfMemory();
    Range* ranges = reinterpret_cast<Range*>(ranges_.get());
    verdict = Gather(s, ifdAt, ranges, &count);
    if (!verdict.Ok())
        return verdict;
    std::sort(ranges, ranges + count,
              [](const Range& a, const Range& b) { return a.begin < b.begin; });
    for (size_t i = 0; i < count; ++i) {
        // Sorted by beginning, a range can only join the last one kept: 100 to 200 and 200 to 260
        // become 100 to 260. count_ never passes i, so no unread range is overwritten.
        if (count_ > 0 && ranges[i].begin <= ranges[count_ - 1].end) {
            // A range may lie wholly inside the one before: 150 to 200 after 100 to 300 must leave
            // the end at 300.
            ranges[count_ - 1].end = std::max(ranges[count_ - 1].end, ranges[i].end);
            continue;
        }
        ranges[count_++] = ranges[i];
    }
    return TiffVerdict::Go();
}

uint64_t TiffOldJpegRanges::Moved(uint64_t offset) const {
    const Range* ranges = reinterpret_cast<const Range*>(ranges_.get());
    const Range* end = ranges + count_;
    // The last range that begins at or before the offset.
    const Range* in = std::upper_bound(ranges, end, offset,
                                       [](uint64_t at, const Range& r) { return at < r.begin; });
    // A range that begins at 100 and is placed at 40 sends offset 130 to 70; an offset before the
    // first range is returned unchanged.
    return in == ranges ? offset : in[-1].placed + (offset - in[-1].begin);
}
