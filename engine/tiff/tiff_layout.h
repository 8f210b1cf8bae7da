// The checks a TIFF file passes before anything of it is decoded, and what they find: every
// page of the main chain of directories, its kind (adjusted, or kept byte for byte with the
// reason) and where its strips or tiles lie.
//
// Checked for every directory, the pages' and the sub-directories' (EXIF, GPS, interoperability,
// SubIFDs) alike: it lies in the file, has 1 to kMaxTiffEntries entries of known types, and every
// value (and every strip or tile) lies in the file, all in 64-bit arithmetic. The chain has at
// most kMaxTiffPages pages and no loop; sub-directories nest at most kMaxTiffNesting deep.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/heap_buffer.h"
#include "engine/tiff/tiff_source.h"
#include "engine/tiff/tiff_verdict.h"

constexpr uint32_t kMaxTiffPages = 10000;
constexpr uint16_t kMaxTiffEntries = 4096;
constexpr int kMaxTiffNesting = 4;
constexpr uint32_t kMaxTiffSubDirectories = 10000;

enum class TiffPageKind {
    kKept,     // copied byte for byte (keptWhy says why)
    kGrey,     // 8- or 16-bit grey through the grey tone table (16 bits: the 16-bit rule)
    kColour,   // 8- or 16-bit RGB (an extra sample kept) through the level table (or its rule)
    kPalette,  // the colour map through the 16-bit level rule; the indices are kept
};

namespace tiff_compression {
constexpr uint32_t kNone = 1, kLzw = 5, kOldJpeg = 6, kDeflate = 8, kPackBits = 32773,
                   kOldDeflate = 32946;
}

// One page of the main chain, as the checks found it.
struct TiffPage {
    size_t ifdAt = 0;
    TiffPageKind kind = TiffPageKind::kKept;
    const char* keptWhy = nullptr;  // kKept: the reason, in words
    uint32_t width = 0;
    uint32_t length = 0;
    uint32_t samples = 1;
    uint32_t bits = 1;
    uint32_t compression = 1;
    uint32_t predictor = 1;
    bool minIsWhite = false;
    // The strips or tiles: a chunk is `chunkRows` rows of `chunkWidth` pixels (a strip is the
    // page's width; the last strip may hold fewer rows, see ChunkRows).
    bool tiled = false;
    uint32_t chunkWidth = 0;
    uint32_t chunkRows = 0;
    uint32_t across = 1;  // chunks in a row of tiles (1 for strips)
    uint32_t chunks = 0;
    TiffEntry offsets;
    TiffEntry byteCounts;
    TiffEntry colourMap;  // kPalette

    bool Adjusted() const { return kind != TiffPageKind::kKept; }
    bool Decoded() const { return kind == TiffPageKind::kGrey || kind == TiffPageKind::kColour; }
    // Bytes of one decoded row of a chunk (8- or 16-bit samples).
    uint64_t ChunkRowBytes() const { return uint64_t{chunkWidth} * samples * (bits / 8); }
    // Rows chunk `index` holds decoded: a tile's full height; a strip's rows, fewer for the last.
    uint32_t ChunkRows(uint32_t index) const;
    // Of those, the rows and columns inside the page (a tile may reach past its edges).
    uint32_t VisibleRows(uint32_t index) const;
    uint32_t VisibleWidth(uint32_t index) const;
};

// The pages of a checked file.
class TiffLayout {
  public:
    TiffLayout() = default;
    TiffLayout(const TiffLayout&) = delete;
    TiffLayout& operator=(const TiffLayout&) = delete;

    // Runs every check on `file` (which must outlive the layout). A refusal names the check
    // (ERROR_INVALID_DATA for a corrupt or truncated file, ERROR_INVALID_PIXEL_FORMAT for a kind
    // the engine does not take: BigTIFF, no page it can adjust); E_OUTOFMEMORY if the page list
    // cannot be had.
    TiffVerdict Read(const BYTE* file, size_t size);

    const TiffSource& Source() const { return source_; }
    uint32_t PageCount() const { return pageCount_; }
    const TiffPage& Page(uint32_t index) const {
        return reinterpret_cast<const TiffPage*>(pages_.get())[index];
    }

  private:
    TiffVerdict ReadChain(size_t firstIfd);
    TiffVerdict CheckDirectory(size_t ifdAt, int depth);
    TiffVerdict DescribePage(size_t ifdAt, TiffPage* page) const;

    TiffSource source_;
    HeapBuffer pages_;
    uint32_t pageCount_ = 0;
    uint32_t subDirectories_ = 0;
};

// Whether a tag holds offsets of sub-directories (EXIF, GPS, interoperability, SubIFDs).
bool IsTiffDirectoryPointer(const TiffEntry& entry);
// The "II*\0" or "MM\0*" of a classic TIFF file.
bool HasTiffSignature(const BYTE* head, size_t size);
