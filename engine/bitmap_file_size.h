// The size of a bitmap file as both writers work it out: in 64 bits, and refused where the
// file's own 32-bit size fields could not state it.
#pragma once

#include <cstdint>

#include "platform/com_api.h"

struct BitmapFileSize {
    DWORD fileBytes;   // bfSize: the headers, masks, palette and pixel rows
    DWORD imageBytes;  // biSizeImage: the pixel rows
};

// `headerBytes` (file header to the first pixel) + `rowBytes` x `rows`. S_OK with `*size` set,
// or HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) for a file of 4 GiB or more, which no bitmap
// file's header can describe (its size would wrap, and a caller be told a few bytes for
// gigabytes written); `*size` is then untouched.
inline HRESULT ComputeBitmapFileSize(uint64_t headerBytes, uint64_t rowBytes, uint64_t rows,
                                     BitmapFileSize* size) {
    constexpr uint64_t kFourGiB = uint64_t{1} << 32;
    // Each factor is checked first, so that the product cannot wrap 64 bits.
    if (headerBytes >= kFourGiB || rowBytes >= kFourGiB || rows >= kFourGiB)
        return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    const uint64_t imageBytes = rowBytes * rows;
    if (imageBytes >= kFourGiB || headerBytes + imageBytes >= kFourGiB)
        return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    size->fileBytes = static_cast<DWORD>(headerBytes + imageBytes);
    size->imageBytes = static_cast<DWORD>(imageBytes);
    return S_OK;
}
