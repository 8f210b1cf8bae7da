// The bitmap file format in one place: the size of a stored row, the declared sizes of the
// pixel data and of a file, and the reading and writing of the file and info headers in the
// file's own little-endian layout. Every layer that reads or writes bitmap files uses it: the
// engine, the filter, the tools, the fuzz targets and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bitmap_file.h"
#include "platform/com_api.h"

namespace bitmap_format {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
// The file header and the plain info header, the start of every file the project writes.
constexpr size_t kHeadersBytes = kFileHeaderBytes + kInfoHeaderBytes;

// Bit-field masks (red, green, blue) lie 40 bytes into the info header whatever its size:
// right after a 40-byte header, or in the mask fields of a longer one.
constexpr size_t kMasksAfterInfo = kInfoHeaderBytes;
constexpr size_t kMasksBytes = 12;
struct Masks {
    DWORD red, green, blue;
};
constexpr bool operator==(const Masks& a, const Masks& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
// The layouts the project reads and writes as bit fields: 16-bit 5-5-5 and 5-6-5, and 32-bit
// blue-green-red in whole bytes.
constexpr Masks kMasks555 = {0x7C00, 0x03E0, 0x001F};
constexpr Masks kMasks565 = {0xF800, 0x07E0, 0x001F};
constexpr Masks kMasks32 = {0x00FF0000, 0x0000FF00, 0x000000FF};

// Bytes of one stored row: `width` pixels of `bits` bits, padded to a whole 32-bit word. In 64
// bits: a width of 2^31 at 2^16 bits cannot overflow.
constexpr uint64_t RowBytes(uint64_t width, uint64_t bits) {
    return (width * bits + 31) / 32 * 4;
}

// The rows' count of an info header's signed height (negative: top row first), in 64 bits:
// the magnitude of INT32_MIN has no 32-bit counterpart.
constexpr uint64_t RowCount(LONG height) {
    return height < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(height))
                      : static_cast<uint64_t>(height);
}

// The pixel bytes a header declares, uncompressed: its rows at the standard row size. 0 for a
// width that is not positive or a height of 0.
uint64_t DeclaredPixelBytes(LONG width, LONG height, WORD bits);
uint64_t DeclaredPixelBytes(const BITMAPINFOHEADER& info);

// The size of a file: `headerBytes` (file header to the first pixel) + `rowBytes` x `rows`.
struct FileSize {
    DWORD fileBytes;   // bfSize: the headers, masks, palette and pixel rows
    DWORD imageBytes;  // biSizeImage: the pixel rows
};
// S_OK with `*size` set, or HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) for a file of 4 GiB or
// more, which no bitmap file's 32-bit size fields can state (its size would wrap, and a
// caller be told a few bytes for gigabytes written); `*size` is then untouched.
HRESULT ComputeFileSize(uint64_t headerBytes, uint64_t rowBytes, uint64_t rows, FileSize* size);

// The headers read from, or stored into, the bytes of a file: the file header's 14 and the
// info header's 40, field by field, low byte first. The caller checks the bounds.
BITMAPFILEHEADER ReadFileHeader(const uint8_t* bytes);
// The file header of a file of `fileBytes` bytes whose pixels start at `pixelOffset`: the "BM"
// signature, both sizes, the reserved fields 0.
BITMAPFILEHEADER FileHeaderFor(DWORD fileBytes, DWORD pixelOffset);
BITMAPINFOHEADER ReadInfoHeader(const uint8_t* bytes);
void StoreFileHeader(const BITMAPFILEHEADER& header, uint8_t* bytes);
void StoreInfoHeader(const BITMAPINFOHEADER& header, uint8_t* bytes);

// The headers of an uncompressed file with a 40-byte info header, `paletteEntries` palette
// entries (or masks, 4 bytes each) after it and its rows right after those: `height` positive
// for bottom-up rows. `pelsPerMeter` for both resolutions. The sizes must fit 32 bits.
struct Headers {
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
};
Headers UncompressedHeaders(LONG width, LONG height, WORD bits, DWORD paletteEntries,
                            LONG pelsPerMeter);
// Both headers, kHeadersBytes bytes.
void StoreHeaders(const Headers& headers, uint8_t* bytes);

}  // namespace bitmap_format
