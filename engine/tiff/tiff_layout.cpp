/*
 * Decides whether a TIFF can be adjusted, and describes its pages for the code that decodes and
 * rewrites them. Read tests the header, then ReadChain walks the directory chain twice: first
 * CheckDirectory proves that what each directory points at lies in the file, then DescribePage
 * turns each one into a TiffPage. That order matters, because the second walk reads entries and
 * values without bounds tests. A page that cannot be adjusted is marked kept with a reason and
 * does not fail the file; the file is turned away as a kind only if no page at all can be
 * adjusted.
 */
#include "engine/tiff/tiff_layout.h"

#include <cstring>
#include <new>

#include "engine/page_limits.h"
#include "engine/tiff/tiff_codecs.h"
#include "engine/tiff/tiff_old_jpeg.h"

namespace {

// The directory offsets met along the chain, to refuse a chain that comes back to one:
// open addressing over a power of two more than twice the pages allowed.
class VisitedDirectories {
  public:
    static constexpr uint32_t kSlots = 32768;
    bool Allocate() {
        if (!slots_.Allocate(kSlots * sizeof(uint32_t)))
            return false;
        // Zero marks an empty slot, so the table must be cleared before the first Visit.
        std::memset(slots_.get(), 0, kSlots * sizeof(uint32_t));
        return true;
    }
    // False if `at` (never 0: a directory follows the header) was met before.
    bool Visit(uint32_t at) {
        uint32_t* slots = reinterpret_cast<uint32_t*>(slots_.get());
        // The shift leaves the top 15 bits of the 32-bit product, 0 to 32767, so it must change
        // along with kSlots. Probing wraps from the last slot to slot 0. It ends because ReadChain
        // stops at its page cap, well before the table could fill.
        for (uint32_t i = (at * 2654435761u) >> 17;; i = (i + 1) & (kSlots - 1)) {
            if (slots[i] == at)
                return false;
            if (slots[i] == 0) {
                slots[i] = at;
                return true;
            }
        }
    }

  private:
    HeapBuffer slots_;
};

bool IsChunkPointer(uint16_t tag) {
    return tag == tiff_tag::kStripOffsets || tag == tiff_tag::kTileOffsets;
}

}  // namespace

// The type counts as well as the tag: a directory tag of another type is treated as a plain value.
// The check here and the writer share this test, so the writer descends just into directories that
// were checked.
bool IsTiffDirectoryPointer(const TiffEntry& entry) {
    const bool tag = entry.tag == tiff_tag::kSubIfds || entry.tag == tiff_tag::kExifIfd ||
                     entry.tag == tiff_tag::kGpsIfd || entry.tag == tiff_tag::kInteropIfd;
    return tag && (entry.type == kTiffLong || entry.type == kTiffIfdType);
}

// The number 42 is read in the byte order the first two letters declare, hence the swapped bytes
// in the two forms.
bool HasTiffSignature(const BYTE* head, size_t size) {
    return size >= 4 && ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
                         (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42));
}

// Tiles are stored at full height, while the last strip may be short: with 100 rows in strips of
// 16, strip 6 starts at row 96 and has 4. The index must lie within one plane's strips, or `length
// - first` would wrap.
uint32_t TiffPage::ChunkRows(uint32_t index) const {
    if (tiled)
        return chunkRows;
    const uint64_t first = uint64_t{index} * chunkRows;
    return static_cast<uint32_t>(length - first < chunkRows ? length - first : chunkRows);
}

// Leaves out a bottom tile's padding. With 100 rows, tiles of 64 and 3 across, tile 4 is in the
// second row of tiles, starts at row 64 and shows 36.
uint32_t TiffPage::VisibleRows(uint32_t index) const {
    if (!tiled)
        return ChunkRows(index);
    const uint64_t first = uint64_t{index / across} * chunkRows;
    return static_cast<uint32_t>(length - first < chunkRows ? length - first : chunkRows);
}

// The same for the right edge: a width of 150 in tiles of 64 makes 3 across, and tile 5, in column
// 2, starts at 128 and shows 22 pixels.
uint32_t TiffPage::VisibleWidth(uint32_t index) const {
    if (!tiled)
        return width;
    const uint64_t first = uint64_t{index % across} * chunkWidth;
    return static_cast<uint32_t>(width - first < chunkWidth ? width - first : chunkWidth);
}

// Resets the counters, so one layout can read again. The source refers to the caller's bytes,
// which must stay in place as long as the layout is used.
TiffVerdict TiffLayout::Read(const BYTE* file, size_t size) {
    source_ = TiffSource{file, size, TiffOrder{}};
    pageCount_ = 0;
    subDirectories_ = 0;
    if (size < 8)
        return TiffVerdict::Corrupt("TIFF header past the end of the file");
    // BigTIFF carries 43 where TIFF has 42. It is tested before the signature so that it is
    // reported as an unsupported kind and not as a corrupt file.
    if (size >= 4 && ((file[0] == 'I' && file[1] == 'I' && file[2] == 43 && file[3] == 0) ||
                      (file[0] == 'M' && file[1] == 'M' && file[2] == 0 && file[3] == 43)))
        return TiffVerdict::Kind("BigTIFF");
    if (!HasTiffSignature(file, size))
        return TiffVerdict::Corrupt("no TIFF signature");
    // Offsets in the file are 32 bits wide, and the casts of directory positions further on count
    // on this bound.
    if (uint64_t{size} > 0xFFFFFFFFu)
        return TiffVerdict::Corrupt("TIFF file of 4 GiB or more");
    // The byte order must be set before the first U32, here the offset of the first directory.
    source_.order.big = file[0] == 'M';
    return ReadChain(source_.U32(4));
}

// Two passes, because the page array can be sized only once the chain is counted, and because
// describing a page assumes a checked directory.
TiffVerdict TiffLayout::ReadChain(size_t firstIfd) {
    if (firstIfd == 0)
        return TiffVerdict::Corrupt("TIFF file without a first directory");
    VisitedDirectories visited;
    if (!visited.Allocate())
        return TiffVerdict::OutOfMemory();
    // First the chain itself: every directory checked, no loop, the pages counted.
    uint32_t count = 0;
    for (size_t at = firstIfd; at != 0;) {
        // Tested when a further directory is waiting, so a file of exactly the allowed number of
        // pages passes. It also comes before Visit, which bounds the entries in the table.
        if (count == kMaxTiffPages)
            return TiffVerdict::Corrupt("more than 10,000 pages");
        // Visited before it is checked, so a chain that returns to a directory stops at once.
        // Sub-directories are not recorded here; their depth and number bound them instead.
        if (!visited.Visit(static_cast<uint32_t>(at)))
            return TiffVerdict::Corrupt("directory chain loops");
        const TiffVerdict checked = CheckDirectory(at, 0);
        if (!checked.Ok())
            return checked;
        ++count;
        // The next offset follows the entries: for a directory at 8 with 10 entries of 12 bytes it
        // lies at 8 + 2 + 120 = 130. CheckDirectory has just proved those four bytes are in the
        // file.
        at = source_.U32(at + 2 + size_t{source_.EntryCount(at)} * kTiffEntryBytes);
    }
    if (!pages_.Allocate(count * sizeof(TiffPage)))
        return TiffVerdict::OutOfMemory();
    TiffPage* pages = reinterpret_cast<TiffPage*>(pages_.get());
    bool anyAdjusted = false;
    size_t at = firstIfd;
    for (uint32_t i = 0; i < count; ++i) {
        // The buffer is raw memory, so the page is constructed in place before it is filled. The
        // count rises right after, so an early return leaves no unconstructed page counted.
        TiffPage* page = new (pages + i) TiffPage();
        ++pageCount_;
        const TiffVerdict described = DescribePage(at, page);
        if (!described.Ok())
            return described;
        anyAdjusted = anyAdjusted || page->Adjusted();
        // The first pass proved that this chain ends and stays inside the file, so it is followed
        // here without tests.
        at = source_.U32(at + 2 + size_t{source_.EntryCount(at)} * kTiffEntryBytes);
    }
    if (!anyAdjusted)
        return TiffVerdict::Kind("no page the engine adjusts");
    return TiffVerdict::Go();
}

// Each read is preceded by the test that allows it: two bytes for the entry count, then the whole
// directory, then each entry's value. It calls itself for sub-directories, so by the end the whole
// tree below `ifdAt` has been checked.
TiffVerdict TiffLayout::CheckDirectory(size_t ifdAt, int depth) {
    if (!source_.Holds(ifdAt, 2))
        return TiffVerdict::Corrupt("directory past the end of the file");
    const uint16_t entries = source_.EntryCount(ifdAt);
    if (entries == 0)
        return TiffVerdict::Corrupt("directory without entries");
    if (entries > kMaxTiffEntries)
        return TiffVerdict::Corrupt("directory of more than 4,096 entries");
    if (!source_.Holds(ifdAt, 2 + uint64_t{entries} * kTiffEntryBytes + 4))
        return TiffVerdict::Corrupt("directory past the end of the file");
    bool strips[2] = {false, false};
    bool tiles[2] = {false, false};
    TiffEntry chunkEntries[2][2];  // [strips, tiles][offsets, byte counts]
    for (uint16_t i = 0; i < entries; ++i) {
        const TiffEntry entry = source_.Entry(ifdAt, i);
        // A type of unknown size would leave the length of the value undefined, so this comes
        // before the bounds test.
        if (TiffTypeBytes(entry.type) == 0)
            return TiffVerdict::Corrupt("entry of an unknown type");
        if (!source_.ValueHeld(entry))
            return TiffVerdict::Corrupt("entry's value past the end of the file");
        const int set =
            entry.tag == tiff_tag::kStripOffsets || entry.tag == tiff_tag::kStripByteCounts ? 0
            : entry.tag == tiff_tag::kTileOffsets || entry.tag == tiff_tag::kTileByteCounts ? 1
                                                                                            : -1;
        if (set >= 0) {
            const int which = IsChunkPointer(entry.tag) ? 0 : 1;
            bool* seen = set == 0 ? strips : tiles;
            if (seen[which])
                continue;  // the first entry of a tag is the one read and rewritten
            // Other types are refused because the writer stores these numbers in two or four
            // bytes, widening SHORT to LONG as needed.
            if (entry.type != kTiffShort && entry.type != kTiffLong)
                return TiffVerdict::Corrupt("strip or tile offsets neither SHORT nor LONG");
            seen[which] = true;
            chunkEntries[set][which] = entry;
        }
        if (IsTiffDirectoryPointer(entry)) {
            for (uint32_t k = 0; k < entry.count; ++k) {
                // A page is depth 0, so its sub-directories are 1 and the cap applies to the level
                // about to be entered. A loop among sub-directories ends here too.
                if (depth + 1 > kMaxTiffNesting)
                    return TiffVerdict::Corrupt("sub-directories nested more than 4 deep");
                // Counted over the whole file and once per pointer, even to the same directory,
                // since each pointer costs a check now and a copy in the writer. A hundred
                // pointers to a directory that itself holds a hundred make 100 + 10,000, which is
                // refused.
                if (++subDirectories_ > kMaxTiffSubDirectories)
                    return TiffVerdict::Corrupt("more than 10,000 sub-directories");
                const uint32_t sub = source_.Value(entry, k);
                if (sub < 8)
                    return TiffVerdict::Corrupt("sub-directory inside the header");
                const TiffVerdict checked = CheckDirectory(sub, depth + 1);
                if (!checked.Ok())
                    return checked;
            }
        }
    }
    for (int set = 0; set < 2; ++set) {
        const bool* seen = set == 0 ? strips : tiles;
        // Both or neither must be present: the writer looks up the byte counts without testing
        // that they exist. This applies in sub-directories as well.
        if (seen[0] != seen[1])
            return TiffVerdict::Corrupt("strip or tile offsets without their byte counts");
        if (!seen[0])
            continue;
        const TiffEntry& offsets = chunkEntries[set][0];
        const TiffEntry& counts = chunkEntries[set][1];
        if (offsets.count != counts.count)
            return TiffVerdict::Corrupt("strip or tile offsets and byte counts differ in number");
        // Once every pair passes, chunks can be copied by offset and count without another bounds
        // test.
        for (uint32_t k = 0; k < offsets.count; ++k)
            if (!source_.Holds(source_.Value(offsets, k), source_.Value(counts, k)))
                return TiffVerdict::Corrupt("strip or tile past the end of the file");
    }
    // Old-JPEG data is reached through further offsets, so its ranges are collected here to refuse
    // a bad one early; the writer collects them again when it copies.
    TiffOldJpegRanges oldJpeg;
    return oldJpeg.Collect(source_, ifdAt);
}

// The page's kind from its checked tags; the page geometry is checked for every page, kept or
// not, since a page whose strips do not match its size is a corrupt file.
TiffVerdict TiffLayout::DescribePage(size_t ifdAt, TiffPage* page) const {
    const TiffSource& s = source_;
    page->ifdAt = ifdAt;
    uint32_t planar = 1, photometric = 0, sampleFormat = 1, rowsPerStrip = 0xFFFFFFFFu;
    uint32_t hasPhotometric = 0;
    // The third argument stands for an absent tag: a missing width reads as 0 and is refused
    // below, and 0xFFFFFFFF marks a missing photometric interpretation or rows per strip.
    if (!s.Number(ifdAt, tiff_tag::kWidth, 0, &page->width) ||
        !s.Number(ifdAt, tiff_tag::kLength, 0, &page->length) ||
        !s.Number(ifdAt, tiff_tag::kSamplesPerPixel, 1, &page->samples) ||
        !s.Number(ifdAt, tiff_tag::kBitsPerSample, 1, &page->bits) ||
        !s.Number(ifdAt, tiff_tag::kCompression, 1, &page->compression) ||
        !s.Number(ifdAt, tiff_tag::kPhotometric, 0xFFFFFFFFu, &photometric) ||
        !s.Number(ifdAt, tiff_tag::kPlanar, 1, &planar) ||
        !s.Number(ifdAt, tiff_tag::kPredictor, 1, &page->predictor) ||
        !s.Number(ifdAt, tiff_tag::kSampleFormat, 1, &sampleFormat) ||
        !s.Number(ifdAt, tiff_tag::kRowsPerStrip, 0xFFFFFFFFu, &rowsPerStrip))
        return TiffVerdict::Corrupt("page tag without a number");
    hasPhotometric = photometric != 0xFFFFFFFFu;
    if (page->width == 0 || page->length == 0)
        return TiffVerdict::Corrupt("page of no width or length");
    if (page->samples == 0)
        return TiffVerdict::Corrupt("page of no samples");

    TiffEntry tileWidth, tileLength;
    page->tiled = s.Find(ifdAt, tiff_tag::kTileOffsets, &page->offsets);
    const bool stripped = s.Find(ifdAt, tiff_tag::kStripOffsets, &page->offsets);
    if (page->tiled && stripped)
        return TiffVerdict::Corrupt("page with both strips and tiles");
    if (!page->tiled && !stripped)
        return TiffVerdict::Corrupt("page without strips or tiles");
    // Both lookups above wrote to `offsets`, so the one that applies is read again. The byte
    // counts need no test, since CheckDirectory refused offsets without them.
    s.Find(ifdAt, page->tiled ? tiff_tag::kTileOffsets : tiff_tag::kStripOffsets, &page->offsets);
    s.Find(ifdAt, page->tiled ? tiff_tag::kTileByteCounts : tiff_tag::kStripByteCounts,
           &page->byteCounts);
    uint64_t chunks = 0;
    if (page->tiled) {
        if (!s.Number(ifdAt, tiff_tag::kTileWidth, 0, &page->chunkWidth) ||
            !s.Number(ifdAt, tiff_tag::kTileLength, 0, &page->chunkRows) || page->chunkWidth == 0 ||
            page->chunkRows == 0)
            return TiffVerdict::Corrupt("tiles without their width and length");
        // Rounded up so that a partly filled last column counts: (150 + 63) / 64 = 3. The sum is
        // taken in 64 bits because width and tile width may both be near the 32-bit limit.
        page->across = static_cast<uint32_t>((uint64_t{page->width} + page->chunkWidth - 1) /
                                             page->chunkWidth);
        chunks = uint64_t{page->across} *
                 ((uint64_t{page->length} + page->chunkRows - 1) / page->chunkRows);
    } else {
        if (rowsPerStrip == 0)
            return TiffVerdict::Corrupt("strips of no rows");
        page->chunkWidth = page->width;
        // A missing rows-per-strip reads as the largest number and is cut to the page's length,
        // which makes the page one strip.
        page->chunkRows = rowsPerStrip < page->length ? rowsPerStrip : page->length;
        chunks = (uint64_t{page->length} + page->chunkRows - 1) / page->chunkRows;
    }
    // With separate planes every sample has its own chunks: 7 strips and 3 samples need 21.
    if (planar == 2)
        chunks *= page->samples;
    const bool oldJpeg = page->compression == tiff_compression::kOldJpeg;
    // Old-JPEG pages are exempt, as their strips are copied and not decoded. For the others a
    // mismatch would let a chunk index stand for rows the page does not have.
    if (!oldJpeg && chunks != page->offsets.count)
        return TiffVerdict::Corrupt("strip or tile count not the page's");
    page->chunks = page->offsets.count;

    // Which kind, from here on only pages kept or adjusted.
    TiffEntry bits;
    bool sameBits = true;
    // `bits` holds the first sample's depth, so the rest are compared with it: 8, 8, 16 makes the
    // page kept.
    if (s.Find(ifdAt, tiff_tag::kBitsPerSample, &bits))
        for (uint32_t k = 1; k < bits.count && sameBits; ++k)
            sameBits = s.Value(bits, k) == page->bits;
    const char* kept = nullptr;
    bool oldJpegOffsets = false;
    for (uint16_t i = 0; i < s.EntryCount(ifdAt); ++i)
        oldJpegOffsets = oldJpegOffsets || IsOldJpegPointer(s.Entry(ifdAt, i).tag);
    const bool deflate = page->compression == tiff_compression::kDeflate ||
                         page->compression == tiff_compression::kOldDeflate;
    const bool decodable = page->compression == tiff_compression::kNone ||
                           page->compression == tiff_compression::kLzw ||
                           page->compression == tiff_compression::kPackBits || deflate;
    // A tile's pixels first: both sides may be 32 bits, and the tiles' count too.
    const uint64_t tilePixels = uint64_t{page->chunkWidth} * page->chunkRows;
    // Tiles are counted whole, padding included. A single tile past the cap is left unmultiplied,
    // since multiplying by the tile count could wrap to a small number and pass.
    const uint64_t decodedPixels = !page->tiled ? uint64_t{page->width} * page->length
                                   : tilePixels > kMaxPagePixels ? tilePixels
                                                                 : tilePixels * page->chunks;
    TiffEntry extra;
    const uint32_t extraSamples = s.Find(ifdAt, tiff_tag::kExtraSamples, &extra) ? extra.count : 0;
    // The first reason that matches wins, and later branches rely on earlier ones: the kinds at
    // the end assume unsigned samples of equal depth in one plane.
    if (oldJpegOffsets)
        kept = "old-JPEG offsets: the page kept whole";
    else if (!sameBits)
        kept = "samples of different depths";
    else if (page->bits == 1)
        kept = "1-bit page";
    else if (!hasPhotometric)
        kept = "page without a photometric interpretation";
    else if (sampleFormat != 1)
        kept = "samples not unsigned integers";
    else if (planar != 1)
        kept = "planar configuration not 1";
    else if (photometric == 3) {
        // A palette page must have three SHORTs per index: 48 for 4 bits, 768 for 8. This branch
        // precedes the compression, predictor and pixel-cap tests, so they do not apply to palette
        // pages.
        const bool map = s.Find(ifdAt, tiff_tag::kColourMap, &page->colourMap) &&
                         page->colourMap.type == kTiffShort && page->samples == 1 &&
                         (page->bits == 4 || page->bits == 8) &&
                         page->colourMap.count == 3u << page->bits;
        if (!map)
            kept = "palette page other than 4 or 8 bits with its colour map";
        else
            page->kind = TiffPageKind::kPalette;
    } else if (photometric > 2)
        kept = "photometric interpretation not grey, RGB or palette";
    else if (page->bits != 8 && page->bits != 16)
        kept = "samples of other than 8 or 16 bits";
    else if (!decodable)
        kept = "compression other than none, LZW, PackBits or Deflate";
    else if (page->predictor != 1 &&
             !(page->predictor == 2 && (page->compression == tiff_compression::kLzw || deflate)))
        kept = "predictor other than horizontal differencing with LZW or Deflate";
    else if (decodedPixels > kMaxPagePixels)
        kept = "page past the pixel cap";
    else if (photometric <= 1 && page->samples == 1) {
        // Photometric 0 means that zero is white, 1 that zero is black; the flag records which, so
        // that both can share one kind.
        page->kind = TiffPageKind::kGrey;
        page->minIsWhite = photometric == 0;
    } else if (photometric == 2 &&
               (page->samples == 3 || (page->samples == 4 && extraSamples == 1)))
        page->kind = TiffPageKind::kColour;
    else
        kept = "samples other than grey, RGB or RGB with one extra";
    // Being kept is no failure: the verdict is still Go, and the chunks of such a page are not
    // tested against its declared rows.
    if (kept) {
        page->kind = TiffPageKind::kKept;
        page->keptWhy = kept;
        return TiffVerdict::Go();
    }
    // A page to decode: its declared pixels must fit what its strips or tiles can hold.
    for (uint32_t i = 0; page->Decoded() && i < page->chunks; ++i)
        if (page->ChunkRowBytes() * page->ChunkRows(i) >
            MostDecodedBytes(page->compression, s.Value(page->byteCounts, i)))
            return TiffVerdict::Corrupt(page->compression == tiff_compression::kNone
                                            ? "uncompressed strip or tile shorter than its rows"
                                            : "strip or tile declares more than its data can hold");
    return TiffVerdict::Go();
}
