// Reading and writing a TIFF file's numbers in the file's own byte order, and what one
// directory entry is. The caller checks the bounds.
#pragma once

#include <cstddef>
#include <cstdint>

struct TiffOrder {
    bool big = false;  // "MM": high byte first

    uint16_t U16(const uint8_t* p) const {
        return big ? static_cast<uint16_t>(p[0] << 8 | p[1])
                   : static_cast<uint16_t>(p[0] | p[1] << 8);
    }
    uint32_t U32(const uint8_t* p) const {
        return big ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                   : (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                      uint32_t{p[3]} << 24);
    }
    void Put16(uint8_t* p, uint16_t v) const {
        p[big ? 0 : 1] = static_cast<uint8_t>(v >> 8);
        p[big ? 1 : 0] = static_cast<uint8_t>(v);
    }
    void Put32(uint8_t* p, uint32_t v) const {
        for (int i = 0; i < 4; ++i)
            p[big ? 3 - i : i] = static_cast<uint8_t>(v >> (8 * i));
    }
};

// The field types of TIFF 6.0 and the EXIF additions (1..13). 0 for any other type.
inline uint32_t TiffTypeBytes(uint16_t type) {
    static const uint8_t sizes[14] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < 14 ? sizes[type] : 0;
}

constexpr uint16_t kTiffShort = 3;
constexpr uint16_t kTiffLong = 4;
constexpr uint16_t kTiffIfdType = 13;
constexpr size_t kTiffEntryBytes = 12;

// One entry of a directory, as it stands in the file: its value's bytes lie at `valueAt`
// (inside the entry when they fit its four bytes).
struct TiffEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint64_t valueBytes = 0;  // count x the type's size
    size_t valueAt = 0;
    bool Inline() const { return valueBytes <= 4; }
};

// The tags the engine reads or rewrites.
namespace tiff_tag {
constexpr uint16_t kWidth = 256, kLength = 257, kBitsPerSample = 258, kCompression = 259,
                   kPhotometric = 262, kStripOffsets = 273, kSamplesPerPixel = 277,
                   kRowsPerStrip = 278, kStripByteCounts = 279, kPlanar = 284, kPredictor = 317,
                   kColourMap = 320, kTileWidth = 322, kTileLength = 323, kTileOffsets = 324,
                   kTileByteCounts = 325, kSubIfds = 330, kExtraSamples = 338, kSampleFormat = 339,
                   kJpegInterchange = 513, kJpegInterchangeLength = 514, kJpegQTables = 519,
                   kJpegDcTables = 520, kJpegAcTables = 521, kExifIfd = 34665, kGpsIfd = 34853,
                   kInteropIfd = 40965;
}  // namespace tiff_tag
