// Small TIFF files made for the TIFF form's unit tests: pages of 8-bit grey (or any kind the
// tags say), in either byte order, whose directories and entries the tests can find and make
// lie afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/tiff/tiff_bytes.h"

struct TestTiffEntry {
    uint16_t tag;
    uint16_t type;
    std::vector<uint32_t> values;  // BYTE, SHORT or LONG values; or:
    std::vector<uint8_t> bytes;    // the raw value, when values is empty
};

struct TestTiffPage {
    uint32_t width = 16;
    uint32_t height = 8;
    uint32_t samples = 1;
    uint32_t bits = 8;
    uint32_t photometric = 1;
    uint32_t compression = 1;
    uint32_t predictor = 1;
    uint32_t rowsPerStrip = 4;
    std::vector<std::vector<uint8_t>> strips;  // as stored (already compressed): strips, or
    uint32_t tileWidth = 0;                    // with a tile width and length, tiles
    uint32_t tileLength = 0;
    std::vector<TestTiffEntry> extra;
};

// Rows of 8-bit samples with a gradient and some noise, `rowBytes` a row.
std::vector<uint8_t> TestTiffRows(size_t rowBytes, size_t rows, uint32_t seed = 1);
// A page's rows cut into strips of `rowsPerStrip` rows, uncompressed.
std::vector<std::vector<uint8_t>> TestTiffStrips(const std::vector<uint8_t>& rows, size_t rowBytes,
                                                 uint32_t rowsPerStrip);
// A grey page of `width` x `height`, uncompressed, strips of 4 rows.
TestTiffPage TestGreyPage(uint32_t width = 16, uint32_t height = 8);

class TestTiff {
  public:
    explicit TestTiff(bool bigEndian = false) { order_.big = bigEndian; }
    void Add(const TestTiffPage& page) { pages_.push_back(page); }
    std::vector<uint8_t> Build();

    // After Build: where page `index`'s directory begins, where its entry for `tag` begins
    // (0 if none), and where its next-directory offset lies.
    size_t DirectoryAt(size_t index) const { return directories_[index]; }
    size_t EntryAt(const std::vector<uint8_t>& file, size_t index, uint16_t tag) const;
    size_t NextPointerAt(const std::vector<uint8_t>& file, size_t index) const;
    void Put16(std::vector<uint8_t>& file, size_t at, uint16_t value) const {
        order_.Put16(file.data() + at, value);
    }
    void Put32(std::vector<uint8_t>& file, size_t at, uint32_t value) const {
        order_.Put32(file.data() + at, value);
    }
    uint32_t U32(const std::vector<uint8_t>& file, size_t at) const {
        return order_.U32(file.data() + at);
    }

  private:
    TiffOrder order_;
    std::vector<TestTiffPage> pages_;
    std::vector<size_t> directories_;
};
