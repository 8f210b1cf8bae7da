// The grey path's source check (see grey_source_check.h).
#include "engine/grey_source_check.h"
#include "engine/page_refusal.h"
#include "platform/bitmap_format.h"

HRESULT CheckGreyHeader(const BITMAPINFOHEADER& header, GreySourceLayout* layout) {
    // Compressed data is not one byte per pixel.
    if (header.biCompression != BI_RGB)
        return InvalidData();
    if (header.biWidth <= 0)
        return InvalidData();
    // 0 rows leave the stride undefined; INT32_MIN has no magnitude as a LONG.
    if (header.biHeight == 0 || header.biHeight == INT32_MIN)
        return InvalidData();

    const int64_t width = header.biWidth;
    const int64_t rows = static_cast<int64_t>(bitmap_format::RowCount(header.biHeight));
    const int64_t standardStride = static_cast<int64_t>(bitmap_format::RowBytes(width, 8));
    // Covers the pixel count (width x rows), every output buffer a region of this image can
    // need (at most rows x the standard stride) and the output file's size.
    if (rows * standardStride > kGreyMaxBufferBytes)
        return InvalidData();

    const int64_t sizeImage = header.biSizeImage != 0 ? header.biSizeImage : rows * standardStride;
    const int64_t stride = sizeImage / rows;
    // Every stored row must hold `width` bytes inside the buffer of sizeImage bytes.
    if (stride < width)
        return InvalidData();

    if (layout) {
        layout->width = static_cast<DWORD>(width);
        layout->rows = static_cast<DWORD>(rows);
        layout->stride = static_cast<DWORD>(stride);
        layout->sizeImage = static_cast<DWORD>(sizeImage);
        layout->topDown = header.biHeight < 0;
    }
    return S_OK;
}
