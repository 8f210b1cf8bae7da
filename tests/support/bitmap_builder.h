// Builds complete bitmap files in memory for tests, and parses them back.
//
// BitmapBuilder lays out a well-formed file of any depth (1, 2, 4, 8, 16, 24, 32 bits), bottom-up
// or top-down, with a palette, optional BI_BITFIELDS masks and a resolution, an info header of
// any of the revisions readers meet (40, 52, 56, 64, 108 or 124 bytes), and 4- or 8-bit
// run-length compression. Pixels are given
// as displayed (row 0 is the top row), whatever the order the file stores them in. Headers can
// be edited after they are computed, to make malformed files: the pixel bytes keep the layout
// of the well-formed file.
//
// ReadBitmap parses a file back into its headers, palette, masks and rows (displayed top row
// first), checking that everything it reads lies inside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/bitmap_file.h"

namespace test_bitmaps {

// Bytes of one stored row, padded to 4 bytes: ((width * bits + 31) / 32) * 4.
size_t StandardStride(LONG width, int bitCount);

// The identity grey palette: entry i = (i, i, i, 0), `entries` entries spread over 0..255
// (256 entries for 8 bits: entry i = i).
std::vector<RGBQUAD> GreyPalette(int entries = 256);

class BitmapBuilder {
  public:
    // `height` is the number of rows (positive); TopDown() selects the stored order. Depths of
    // 8 bits or fewer get a grey palette of 2^bits entries unless Palette() says otherwise.
    BitmapBuilder(LONG width, LONG height, int bitCount);

    BitmapBuilder& TopDown(bool topDown = true);
    BitmapBuilder& Palette(std::vector<RGBQUAD> palette);
    // BI_BITFIELDS with these masks written after the info header (three, or four when
    // `alpha` is not 0).
    BitmapBuilder& BitFields(DWORD red, DWORD green, DWORD blue, DWORD alpha = 0);
    BitmapBuilder& Resolution(LONG xPelsPerMeter, LONG yPelsPerMeter);
    // The byte written into the padding at the end of each stored row (default 0).
    BitmapBuilder& PaddingByte(uint8_t value);
    // An info header of `bytes` bytes: 40, 52 and 56 (the masks, then alpha, inside the header),
    // 64 (the two-dimensional revision of the older system, extra fields zero), 108 (V4) or 124
    // (V5; both with the sRGB colour space). From 52 bytes on, BitFields() masks sit inside the
    // header and none follow it; the palette follows the header, at 14 + `bytes`.
    BitmapBuilder& InfoHeaderSize(DWORD bytes);
    // BI_RLE4 (4 bits) or BI_RLE8 (8 bits) compression: each row as runs of equal pixels and
    // literal stretches, an end-of-line after each row and an end-of-bitmap after the last.
    // Always bottom-up; biSizeImage is the encoded size.
    BitmapBuilder& RunLength();

    // Pixel values by displayed position: a palette index (1, 4, 8 bits), the raw 16-bit
    // value, 0xRRGGBB (24 bits) or the raw 32-bit value, 0xAARRGGBB (32 bits).
    BitmapBuilder& Pixel(LONG x, LONG y, uint32_t value);
    BitmapBuilder& Fill(const std::function<uint32_t(LONG x, LONG y)>& value);

    // Runs after the headers are computed and before they are written.
    using HeaderEdit = std::function<void(BITMAPFILEHEADER&, BITMAPINFOHEADER&)>;
    BitmapBuilder& EditHeaders(HeaderEdit edit);

    std::vector<uint8_t> Build() const;

    size_t Stride() const { return StandardStride(width_, bitCount_); }

  private:
    LONG width_;
    LONG height_;
    int bitCount_;
    bool topDown_ = false;
    std::vector<RGBQUAD> palette_;
    std::vector<DWORD> masks_;
    LONG xPelsPerMeter_ = 0;
    LONG yPelsPerMeter_ = 0;
    uint8_t padding_ = 0;
    DWORD infoBytes_ = 40;
    bool runLength_ = false;
    std::vector<uint32_t> pixels_;  // displayed order, row after row
    std::vector<HeaderEdit> edits_;
};

// An 8-bit grey file whose pixel at displayed (x, y) is value(x, y).
std::vector<uint8_t> GreyBitmap(LONG width, LONG height,
                                const std::function<uint8_t(LONG x, LONG y)>& value,
                                bool topDown = false);

struct ParsedBitmap {
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    std::vector<DWORD> masks;
    std::vector<RGBQUAD> palette;
    LONG width = 0;
    LONG height = 0;  // number of rows
    bool topDown = false;
    size_t stride = 0;
    // Displayed top row first, `stride` bytes each (padding included). Run-length files are not
    // parsed (ReadBitmap refuses them).
    std::vector<std::vector<uint8_t>> rows;

    // The value at displayed (x, y), in the encoding BitmapBuilder::Pixel takes.
    uint32_t PixelAt(LONG x, LONG y) const;
};

// Parses a whole file. The masks and palette are found at 14 + biSize (masks inside an info
// header of 52 bytes or more); the palette has biClrUsed entries (2^bits when 0 and bits <= 8);
// the stride is StandardStride. Returns false with a reason when anything lies outside the file.
bool ReadBitmap(const std::vector<uint8_t>& file, ParsedBitmap* out, std::string* error);

// Little-endian field access by byte offset, for tests that look at a file's raw bytes.
uint32_t ReadLe32(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t ReadLe16(const std::vector<uint8_t>& bytes, size_t offset);
void WriteLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

}  // namespace test_bitmaps
