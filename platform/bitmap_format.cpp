// The bitmap file format's arithmetic and header records (see bitmap_format.h).
#include "platform/bitmap_format.h"

#include "platform/little_endian.h"

namespace bitmap_format {

using little_endian::Read16;
using little_endian::Read32;
using little_endian::Write16;
using little_endian::Write32;

uint64_t DeclaredPixelBytes(LONG width, LONG height, WORD bits) {
    // A negative width cast to uint64_t would become a count near 2^64, so it stops here. A
    // negative height goes on, as RowCount takes its magnitude.
    if (width <= 0 || height == 0)
        return 0;
    // For 3 pixels at 24 bits and a height of -2: 72 bits round up to three 32-bit words, 12 bytes
    // a row, and two rows give 24.
    return RowBytes(static_cast<uint64_t>(width), bits) * RowCount(height);
}

uint64_t DeclaredPixelBytes(const BITMAPINFOHEADER& info) {
    return DeclaredPixelBytes(info.biWidth, info.biHeight, info.biBitCount);
}

HRESULT ComputeFileSize(uint64_t headerBytes, uint64_t rowBytes, uint64_t rows, FileSize* size) {
    // The sizes end up in DWORD fields, whose largest value is one less than this.
    constexpr uint64_t kFourGiB = uint64_t{1} << 32;
    // Each factor is checked first, so that the product cannot wrap 64 bits.
    if (headerBytes >= kFourGiB || rowBytes >= kFourGiB || rows >= kFourGiB)
        return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    const uint64_t imageBytes = rowBytes * rows;
    // The sum needs a test of its own: 4,294,967,242 image bytes fit 32 bits alone, but with 54
    // header bytes they come to exactly 2^32 and are refused.
    if (imageBytes >= kFourGiB || headerBytes + imageBytes >= kFourGiB)
        return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    // Both values are below 2^32 by now, so the casts lose nothing. `size` is written without a
    // null test, so the caller must pass a real record.
    size->fileBytes = static_cast<DWORD>(headerBytes + imageBytes);
    size->imageBytes = static_cast<DWORD>(imageBytes);
    return S_OK;
}

// Nothing is validated here, not even the signature: a caller that needs a bitmap has to compare
// bfType with kBitmapFileType itself.
BITMAPFILEHEADER ReadFileHeader(const uint8_t* bytes) {
    BITMAPFILEHEADER header{};
    header.bfType = Read16(bytes);
    // The field starts at offset 2, straight after the 16-bit type, so the 32-bit fields of this
    // header are not on 4-byte boundaries.
    header.bfSize = Read32(bytes + 2);
    header.bfReserved1 = Read16(bytes + 6);
    header.bfReserved2 = Read16(bytes + 8);
    header.bfOffBits = Read32(bytes + 10);
    return header;
}

BITMAPFILEHEADER FileHeaderFor(DWORD fileBytes, DWORD pixelOffset) {
    BITMAPFILEHEADER header{};
    header.bfType = kBitmapFileType;
    header.bfSize = fileBytes;
    header.bfOffBits = pixelOffset;
    return header;
}

// Reads the same 40 bytes whatever biSize says; the further fields of a longer header are left to
// the caller.
BITMAPINFOHEADER ReadInfoHeader(const uint8_t* bytes) {
    BITMAPINFOHEADER header{};
    header.biSize = Read32(bytes);
    header.biWidth = static_cast<LONG>(Read32(bytes + 4));
    // The cast brings the sign back: stored bytes FE FF FF FF are read as 0xFFFFFFFE and become
    // -2, two rows with the top one first.
    header.biHeight = static_cast<LONG>(Read32(bytes + 8));
    header.biPlanes = Read16(bytes + 12);
    header.biBitCount = Read16(bytes + 14);
    header.biCompression = Read32(bytes + 16);
    header.biSizeImage = Read32(bytes + 20);
    header.biXPelsPerMeter = static_cast<LONG>(Read32(bytes + 24));
    header.biYPelsPerMeter = static_cast<LONG>(Read32(bytes + 28));
    header.biClrUsed = Read32(bytes + 32);
    header.biClrImportant = Read32(bytes + 36);
    return header;
}

void StoreFileHeader(const BITMAPFILEHEADER& header, uint8_t* bytes) {
    Write16(bytes, header.bfType);
    Write32(bytes + 2, header.bfSize);
    Write16(bytes + 6, header.bfReserved1);
    Write16(bytes + 8, header.bfReserved2);
    Write32(bytes + 10, header.bfOffBits);
}

void StoreInfoHeader(const BITMAPINFOHEADER& header, uint8_t* bytes) {
    Write32(bytes, header.biSize);
    Write32(bytes + 4, static_cast<uint32_t>(header.biWidth));
    // The cast to unsigned keeps the two's complement bits, so a negative height survives a store
    // followed by ReadInfoHeader.
    Write32(bytes + 8, static_cast<uint32_t>(header.biHeight));
    Write16(bytes + 12, header.biPlanes);
    Write16(bytes + 14, header.biBitCount);
    Write32(bytes + 16, header.biCompression);
    Write32(bytes + 20, header.biSizeImage);
    Write32(bytes + 24, static_cast<uint32_t>(header.biXPelsPerMeter));
    Write32(bytes + 28, static_cast<uint32_t>(header.biYPelsPerMeter));
    Write32(bytes + 32, header.biClrUsed);
    Write32(bytes + 36, header.biClrImportant);
}

Headers UncompressedHeaders(LONG width, LONG height, WORD bits, DWORD paletteEntries,
                            LONG pelsPerMeter) {
    // The 64-bit 4 keeps the product from wrapping in 32 bits. With 256 entries the pixels start
    // at 54 + 1024 = 1078.
    const uint64_t offBits = kHeadersBytes + uint64_t{4} * paletteEntries;
    const uint64_t imageBytes = DeclaredPixelBytes(width, height, bits);
    Headers headers{};
    // A 2 x 2 image at 24 bits without a palette has 8-byte rows, 16 image bytes, pixels at 54 and
    // a file size of 70. The casts cut off higher bits, hence the caller's duty to keep the sizes
    // within 32 bits.
    headers.file =
        FileHeaderFor(static_cast<DWORD>(offBits + imageBytes), static_cast<DWORD>(offBits));
    headers.info.biSize = static_cast<DWORD>(kInfoHeaderBytes);
    headers.info.biWidth = width;
    // The sign is kept here, though the image size was computed from the magnitude.
    headers.info.biHeight = height;
    headers.info.biPlanes = 1;
    headers.info.biBitCount = bits;
    headers.info.biCompression = BI_RGB;
    headers.info.biSizeImage = static_cast<DWORD>(imageBytes);
    headers.info.biXPelsPerMeter = pelsPerMeter;
    headers.info.biYPelsPerMeter = pelsPerMeter;
    headers.info.biClrUsed = paletteEntries;
    headers.info.biClrImportant = paletteEntries;
    return headers;
}

void StoreHeaders(const Headers& headers, uint8_t* bytes) {
    StoreFileHeader(headers.file, bytes);
    // The info header follows at byte 14 with no padding, so `bytes` needs room for 54 bytes.
    StoreInfoHeader(headers.info, bytes + kFileHeaderBytes);
}

}  // namespace bitmap_format
