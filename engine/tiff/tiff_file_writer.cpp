/*
 * Rebuilds a checked TIFF in memory, using the output's current size as the file offset of
 * whatever comes next. Header goes first, then Directory once for a page, and Link joins the
 * directories into a chain. Directory works bottom up: it writes strips, tiles and sub-directories
 * before the directory itself, so their new offsets are known when its entries are filled in.
 * Source offsets are read here without bounds tests, which relies on TiffLayout having accepted
 * the file. Growth is tested against one limit, so a small source with shared data cannot swell
 * without end.
 */
#include "engine/tiff/tiff_file_writer.h"

#include <cstring>

#include "engine/heap_buffer.h"
#include "engine/tiff/tiff_codecs.h"
#include "engine/tiff/tiff_layout.h"
#include "engine/tiff/tiff_old_jpeg.h"

namespace {

const char* const kPastLimit = "adjusted file past what its pages' codecs can make";

// What the writer may add to a source's bytes beside the pixels: a chunk's offset and byte
// count widened to LONG (4 bytes each) and its alignment byte; a directory entry's value
// aligned, or moved out of the entry when widened; the header and the sub-directories.
constexpr uint64_t kChunkSlack = 9;
constexpr uint64_t kEntrySlack = 2;
constexpr uint64_t kFileSlack = 4096;

bool IsChunkOffsets(uint16_t tag) {
    return tag == tiff_tag::kStripOffsets || tag == tiff_tag::kTileOffsets;
}
bool IsChunkCounts(uint16_t tag) {
    return tag == tiff_tag::kStripByteCounts || tag == tiff_tag::kTileByteCounts;
}

}  // namespace

// The result is the source size, plus growth, plus capped slack, plus 4096. A 4000-byte source
// with one page of 10 chunks and 12 entries has a slack of 9 * 10 + 2 * 12 = 114, under the
// quarter of 1000, so its limit is 4000 + growth + 114 + 4096.
uint64_t MostAdjustedTiffBytes(const TiffLayout& layout) {
    const TiffSource& source = layout.Source();
    uint64_t growth = 0;
    uint64_t slack = 0;
    for (uint32_t p = 0; p < layout.PageCount(); ++p) {
        const TiffPage& page = layout.Page(p);
        // Counted for kept pages too, because their chunk arrays are rewritten with new offsets
        // and may widen.
        slack += kChunkSlack * page.chunks + kEntrySlack * source.EntryCount(page.ifdAt);
        if (!page.Decoded())
            continue;
        // The layout checked every chunk's declared bytes against the page cap, so these sums
        // stay far below 2^64.
        uint64_t encoded = 0;
        uint64_t stored = 0;
        for (uint32_t i = 0; i < page.chunks; ++i) {
            encoded += MostEncodedBytes(page.compression, page.ChunkRowBytes(), page.ChunkRows(i));
            stored += source.Value(page.byteCounts, i);
        }
        // Growth is summed page by page: a page whose worst case is below its stored bytes adds
        // nothing, and the unsigned difference would wrap without this test.
        if (encoded > stored)
            growth += encoded - stored;
    }
    // Chunk arrays and values shared by several pages would count their slack once a page: the
    // slack never passes a quarter of the source (a file's own arrays widen by less).
    const uint64_t size = source.size;
    return size + growth + (slack < size / 4 ? slack : size / 4) + kFileSlack;
}

// Clamping the limit to 32 bits is what makes the later casts of output positions to uint32_t
// lossless. The source and the builder are held by reference and must outlive the writer.
TiffFileWriter::TiffFileWriter(const TiffSource& source, uint64_t limit, ByteBuilder& out)
    : source_(source), out_(out), limit_(limit < 0xFFFFFFFFu ? limit : 0xFFFFFFFFu) {}

TiffVerdict TiffFileWriter::Room(size_t bytes) const {
    // The first test keeps `limit_ - bytes` from wrapping. With a limit of 100 and 90 bytes
    // written, 10 more pass and 11 are refused.
    if (bytes > limit_ || out_.size() > limit_ - bytes)
        return TiffVerdict::Corrupt(kPastLimit);
    return TiffVerdict::Go();
}

// Passing the limit gives a Corrupt verdict and a refused allocation gives OutOfMemory, so callers
// can tell a bad file from a lack of memory.
TiffVerdict TiffFileWriter::Append(const void* bytes, size_t count) {
    const TiffVerdict room = Room(count);
    if (!room.Ok())
        return room;
    return out_.Append(bytes, count) ? TiffVerdict::Go() : TiffVerdict::OutOfMemory();
}

// Values and directories begin on a word boundary.
TiffVerdict TiffFileWriter::Align() {
    // An odd size gets one zero byte: 13 becomes 14. That byte counts against the limit like any
    // other.
    if ((out_.size() & 1) == 0)
        return TiffVerdict::Go();
    const BYTE zero = 0;
    return Append(&zero, 1);
}

TiffVerdict TiffFileWriter::Header() {
    BYTE header[8] = {};
    // Byte order mark and signature are copied raw; the four bytes after them stay zero until Link
    // sets the first page's offset at position 4.
    std::memcpy(header, source_.file, 4);
    return Append(header, sizeof(header));
}

// There is no bounds test: the four bytes at `pointerAt` must already be written, as those of the
// header and of a placed directory are.
void TiffFileWriter::Link(size_t pointerAt, uint32_t value) {
    source_.order.Put32(out_.data() + pointerAt, value);
}

// Both output arrays need room for `offsets.count` numbers. The counts entry is read with the same
// index, which holds because the layout refuses arrays of different lengths.
TiffVerdict TiffFileWriter::WriteChunks(const TiffEntry& offsets, const TiffEntry& counts,
                                        TiffChunkSource* chunks, uint32_t* newOffsets,
                                        uint32_t* newCounts) {
    for (uint32_t i = 0; i < offsets.count; ++i) {
        TiffVerdict step = Align();
        if (!step.Ok())
            return step;
        const size_t at = out_.size();
        // How much Put appends is known only afterwards, so here the limit is tested after the
        // write, unlike in Append. A false from Put is reported as a lack of memory.
        if (chunks) {
            if (!chunks->Put(i, out_))
                return TiffVerdict::OutOfMemory();
            if (out_.size() > limit_)
                return TiffVerdict::Corrupt(kPastLimit);
        } else {
            // Copied index by index, so source bytes shared by two chunks are written twice, each
            // copy with its own offset.
            step = Append(source_.file + source_.Value(offsets, i), source_.Value(counts, i));
            if (!step.Ok())
                return step;
        }
        // The start was taken after Align, so the padding byte belongs to neither this chunk's
        // offset nor its count.
        newOffsets[i] = static_cast<uint32_t>(at);
        newCounts[i] = static_cast<uint32_t>(out_.size() - at);
    }
    return TiffVerdict::Go();
}

// Sets the type and the value of an entry, but not its tag or count: the caller must have copied
// the source entry to `entryAt` first.
TiffVerdict TiffFileWriter::PutNumbers(size_t entryAt, uint16_t type, const uint32_t* values,
                                       uint32_t count) {
    // Starts false for other types, so a LONG entry stays LONG even if its numbers are small. One
    // value of 70000 among SHORTs turns the whole entry into LONG.
    bool fitsShort = type == kTiffShort;
    for (uint32_t i = 0; i < count && fitsShort; ++i)
        fitsShort = values[i] <= 0xFFFFu;
    const uint16_t written = fitsShort ? kTiffShort : type == kTiffShort ? kTiffLong : type;
    const size_t bytes = size_t{count} * TiffTypeBytes(written);
    const TiffOrder order = source_.order;
    size_t valueAt = entryAt + 8;
    // The value field at offset 8 of an entry holds four bytes. Two SHORTs fit there; three take 6
    // bytes and go to the end of the output, with their position in the field instead.
    if (bytes > 4) {
        TiffVerdict step = Align();
        if (step.Ok())
            step = Room(bytes);
        if (!step.Ok())
            return step;
        const size_t at = out_.size();
        if (!out_.Extend(bytes))
            return TiffVerdict::OutOfMemory();
        order.Put32(out_.data() + entryAt + 8, static_cast<uint32_t>(at));
        valueAt = at;
    }
    // Pointers into the output are taken after Extend, so none is held while the output grows.
    BYTE* entry = out_.data() + entryAt;
    order.Put16(entry + 2, written);
    BYTE* value = out_.data() + valueAt;
    for (uint32_t i = 0; i < count; ++i) {
        if (written == kTiffShort)
            order.Put16(value + 2 * i, static_cast<uint16_t>(values[i]));
        else
            order.Put32(value + 4 * i, values[i]);
    }
    return TiffVerdict::Go();
}

// Calls itself for sub-directories, with the nesting bounded by the layout's check. Depth 0 is a
// page of the chain; deeper directories get neither `chunks` nor `colourMap`. `*placedAt` is set
// on success and left alone on failure.
TiffVerdict TiffFileWriter::Directory(size_t ifdAt, int depth, TiffChunkSource* chunks,
                                      const uint16_t* colourMap, uint32_t* placedAt) {
    const uint16_t entries = source_.EntryCount(ifdAt);
    // The numbers rewritten, per entry: where they begin in `numbers` (the rewritten entries'
    // counts added up); entries written as they stand take none.
    HeapBuffer firstNumber;
    if (!firstNumber.Allocate(sizeof(uint64_t) * entries))
        return TiffVerdict::OutOfMemory();
    uint64_t* first = reinterpret_cast<uint64_t*>(firstNumber.get());
    uint64_t total = 0;
    TiffOldJpegRanges ranges;
    const TiffVerdict collected = ranges.Collect(source_, ifdAt);  // checked with the layout
    if (!collected.Ok())
        return collected;
    const bool oldJpeg = ranges.Has();
    // The first entry of each chunk tag is the one rewritten (the layout checked it); so is
    // the first of each old-JPEG offset.
    int chunkOffsets[2] = {-1, -1}, chunkCounts[2] = {-1, -1};
    int oldJpegPointers[4] = {-1, -1, -1, -1};
    for (uint16_t i = 0; i < entries; ++i) {
        const TiffEntry entry = source_.Entry(ifdAt, i);
        // For entries of 10 strip offsets, one width and 10 byte counts, `first` is 0, 10, 10 and
        // the total 20: the width takes no numbers.
        first[i] = total;
        // Tags that are not chunk tags also get 1 here, which does no harm because `seen` is null
        // for them.
        const int set =
            entry.tag == tiff_tag::kStripOffsets || entry.tag == tiff_tag::kStripByteCounts ? 0 : 1;
        int* seen = IsChunkOffsets(entry.tag)  ? chunkOffsets
                    : IsChunkCounts(entry.tag) ? chunkCounts
                                               : nullptr;
        bool rewritten = (seen && seen[set] < 0) || IsTiffDirectoryPointer(entry);
        if (seen && seen[set] < 0)
            seen[set] = i;
        if (oldJpeg && IsOldJpegPointer(entry.tag)) {
            const int which = OldJpegPointerIndex(entry.tag);
            if (oldJpegPointers[which] < 0) {
                oldJpegPointers[which] = i;
                rewritten = true;
            }
        }
        if (rewritten)
            total += entry.count;
    }
    // The sum is 64 bits wide, so it cannot wrap before this test, which comes ahead of the
    // allocation it sizes.
    if (total > (size_t{1} << 30))
        return TiffVerdict::Corrupt(kPastLimit);
    HeapBuffer numberBlock;
    if (!numberBlock.Allocate(total ? static_cast<size_t>(total) * sizeof(uint32_t) : 1))
        return TiffVerdict::OutOfMemory();
    uint32_t* numbers = reinterpret_cast<uint32_t*>(numberBlock.get());

    // What the directory points at goes first: strips or tiles (an old-JPEG page's ranges,
    // each copied whole), then sub-directories.
    if (oldJpeg) {
        // Every range must be placed before the first call of Moved below, since an entry may
        // point into any of them. `chunks` is not used for such a directory.
        for (size_t r = 0; r < ranges.Count(); ++r) {
            TiffOldJpegRanges::Range& range = ranges.At(r);
            TiffVerdict step = Align();
            range.placed = out_.size();
            if (step.Ok())
                step = Append(source_.file + range.begin,
                              static_cast<size_t>(range.end - range.begin));
            if (!step.Ok())
                return step;
        }
        // Offsets are translated to where their range now lies; byte counts pass unchanged,
        // because the bytes were copied as they were. An absent tag has index -1 and is skipped.
        auto moved = [&](int index, bool move) {
            if (index < 0)
                return;
            const TiffEntry entry = source_.Entry(ifdAt, static_cast<uint16_t>(index));
            for (uint32_t k = 0; k < entry.count; ++k)
                numbers[first[index] + k] = static_cast<uint32_t>(
                    move ? ranges.Moved(source_.Value(entry, k)) : source_.Value(entry, k));
        };
        for (int set = 0; set < 2; ++set) {
            moved(chunkOffsets[set], true);
            moved(chunkCounts[set], false);
        }
        for (int index : oldJpegPointers)
            moved(index, true);
    }
    for (int set = 0; set < 2 && !oldJpeg; ++set) {
        if (chunkOffsets[set] < 0)
            continue;
        const TiffEntry offsets = source_.Entry(ifdAt, static_cast<uint16_t>(chunkOffsets[set]));
        // The counts index needs no test of its own: the layout refuses offsets without byte
        // counts.
        const TiffEntry counts = source_.Entry(ifdAt, static_cast<uint16_t>(chunkCounts[set]));
        const TiffVerdict step =
            WriteChunks(offsets, counts, depth == 0 ? chunks : nullptr,
                        numbers + first[chunkOffsets[set]], numbers + first[chunkCounts[set]]);
        if (!step.Ok())
            return step;
    }
    for (uint16_t i = 0; i < entries; ++i) {
        const TiffEntry entry = source_.Entry(ifdAt, i);
        if (!IsTiffDirectoryPointer(entry))
            continue;
        // The recursive call stores the new position straight into this entry's numbers. A
        // sub-directory pointed at twice is written twice.
        for (uint32_t k = 0; k < entry.count; ++k) {
            const TiffVerdict step = Directory(source_.Value(entry, k), depth + 1, nullptr, nullptr,
                                               &numbers[first[i] + k]);
            if (!step.Ok())
                return step;
        }
    }

    // The directory, then the values that do not fit their entries.
    TiffVerdict step = Align();
    // Two bytes of entry count, the entries, and four of next-directory offset: 10 entries of 12
    // bytes take 126.
    if (step.Ok())
        step = Room(2 + size_t{entries} * kTiffEntryBytes + 4);
    if (!step.Ok())
        return step;
    const size_t at = out_.size();
    // The whole directory is reserved before its values are appended, so they land after it and
    // its entries can be filled in place.
    if (!out_.Extend(2 + size_t{entries} * kTiffEntryBytes + 4))
        return TiffVerdict::OutOfMemory();
    std::memcpy(out_.data() + at, source_.file + ifdAt, 2);
    std::memset(out_.data() + at + 2 + size_t{entries} * kTiffEntryBytes, 0, 4);
    bool mapWritten = false;
    for (uint16_t i = 0; i < entries; ++i) {
        const TiffEntry entry = source_.Entry(ifdAt, i);
        const size_t entryAt = at + 2 + size_t{i} * kTiffEntryBytes;
        // Source and output share a byte order, so a raw copy is enough for the tag, the count and
        // values held inside the entry.
        std::memcpy(out_.data() + entryAt, source_.file + ifdAt + 2 + size_t{i} * kTiffEntryBytes,
                    kTiffEntryBytes);
        const bool chunkEntry = chunkOffsets[0] == i || chunkCounts[0] == i ||
                                chunkOffsets[1] == i || chunkCounts[1] == i ||
                                oldJpegPointers[0] == i || oldJpegPointers[1] == i ||
                                oldJpegPointers[2] == i || oldJpegPointers[3] == i;
        // Rewritten entries must be caught before the plain copy below, which would leave source
        // offsets in the output.
        if (chunkEntry || IsTiffDirectoryPointer(entry)) {
            step = PutNumbers(entryAt, entry.type, numbers + first[i], entry.count);
        } else if (colourMap && entry.tag == tiff_tag::kColourMap && !mapWritten) {
            mapWritten = true;  // the first colour map is the page's (the layout read it)
            // The layout checked the map: SHORT, three times 2^bits entries, so never inline.
            step = Align();
            if (step.Ok())
                step = Room(static_cast<size_t>(entry.valueBytes));
            if (step.Ok()) {
                const size_t mapAt = out_.size();
                if (!out_.Extend(static_cast<size_t>(entry.valueBytes)))
                    return TiffVerdict::OutOfMemory();
                // `colourMap` must hold as many numbers as the entry counts: 48 for 4 bits, 768
                // for 8.
                for (uint32_t k = 0; k < entry.count; ++k)
                    source_.order.Put16(out_.data() + mapAt + 2 * k, colourMap[k]);
                source_.order.Put32(out_.data() + entryAt + 8, static_cast<uint32_t>(mapAt));
            }
        } else if (!entry.Inline()) {
            step = Align();
            const size_t valueAt = out_.size();
            if (step.Ok())
                step = Append(source_.file + entry.valueAt, static_cast<size_t>(entry.valueBytes));
            if (step.Ok())
                source_.order.Put32(out_.data() + entryAt + 8, static_cast<uint32_t>(valueAt));
        }
        if (!step.Ok())
            return step;
    }
    *placedAt = static_cast<uint32_t>(at);
    return TiffVerdict::Go();
}
