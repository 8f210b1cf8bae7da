#include "engine/locked_bitmap_writer.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/destination_growth.h"
#include "engine/gdiplus_status.h"

namespace {

constexpr DWORD kMostPaletteEntries = 256;
constexpr DWORD kHeadersBytes = 14 + 40;

// The colour masks that describe the locked pixels, for files that declare BI_BITFIELDS:
// without them after the info header, readers would take the palette or the pixels for the
// masks. False for formats that have none.
bool MasksOf(Gdiplus::PixelFormat format, DWORD masks[3]) {
    switch (format) {
        case PixelFormat16bppRGB555:
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
            return true;
        case PixelFormat16bppRGB565:
            masks[0] = 0xF800, masks[1] = 0x07E0, masks[2] = 0x001F;
            return true;
        case PixelFormat32bppRGB:
        case PixelFormat32bppARGB:
            masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF;
            return true;
        default:
            return false;
    }
}

// A signed 32-bit product or difference, wrapping as the file's 32-bit fields do, without
// the undefined behaviour of an overflowing int.
LONG Wrap32(int64_t value) {
    return static_cast<LONG>(static_cast<uint32_t>(value));
}

// Writes the locked rows bottom row first; the first failing Write ends it.
HRESULT WriteRows(IStream* destination, const Gdiplus::BitmapData& data, ULONG64* written) {
    HRESULT hr = S_OK;
    const BYTE* scan0 = static_cast<const BYTE*>(data.Scan0);
    for (UINT k = data.Height; k-- > 0;) {
        hr = destination->Write(scan0 + static_cast<ptrdiff_t>(k) * data.Stride,
                                static_cast<ULONG>(data.Stride), nullptr);
        if (FAILED(hr))
            break;
        *written += static_cast<ULONG>(data.Stride);
    }
    return hr;
}

// The 8 pixels of a 1-bit row that start at bit `x` (MSB first), 0 outside [0, width).
BYTE EightBitsAt(const BYTE* row, int64_t x, int64_t width) {
    if (x >= 0 && x + 8 <= width) {
        const int64_t at = x >> 3;
        const int shift = static_cast<int>(x & 7);
        if (shift == 0)
            return row[at];
        // x + 7 < width, so the second byte still holds pixels of this row.
        return static_cast<BYTE>(row[at] << shift | row[at + 1] >> (8 - shift));
    }
    BYTE bits = 0;
    for (int i = 0; i < 8; ++i) {
        const int64_t sx = x + i;
        if (sx >= 0 && sx < width && (row[sx >> 3] >> (7 - (sx & 7)) & 1))
            bits |= 0x80 >> i;
    }
    return bits;
}

// Writes the region of a 1-bit image, bottom row first, each row at the standard size for
// W bits. Rows and bits outside the locked image are 0, and so are the bits past W.
HRESULT WriteCroppedRows(IStream* destination, const Gdiplus::BitmapData& data, RECT region,
                         LONG width, LONG rows, BYTE* row, size_t rowBytes, ULONG64* written) {
    HRESULT hr = S_OK;
    const BYTE* scan0 = static_cast<const BYTE*>(data.Scan0);
    const int64_t imageWidth = data.Width;
    const int64_t imageHeight = data.Height;
    const int64_t usedBytes = (static_cast<int64_t>(width) + 7) / 8;
    const int tailBits = width % 8;
    for (LONG r = rows; r-- > 0;) {
        std::memset(row, 0, rowBytes);
        const int64_t sy = static_cast<int64_t>(region.top) + r;
        if (sy >= 0 && sy < imageHeight) {
            const BYTE* source = scan0 + sy * data.Stride;
            for (int64_t j = 0; j < usedBytes; ++j)
                row[j] = EightBitsAt(source, static_cast<int64_t>(region.left) + 8 * j, imageWidth);
            if (tailBits != 0)
                row[usedBytes - 1] &= static_cast<BYTE>(0xFF << (8 - tailBits));
        }
        hr = destination->Write(row, static_cast<ULONG>(rowBytes), nullptr);
        if (FAILED(hr))
            break;
        *written += rowBytes;
    }
    return hr;
}

}  // namespace

LONG PelsPerMetreFor(double dotsPerInch) {
    const double pels = dotsPerInch * 10000.0 / 254.0 + 0.5;
    // Truncation toward zero; a value no LONG holds (or NaN) would be undefined.
    if (!(pels > -2147483649.0 && pels < 2147483648.0))
        return 0;
    return static_cast<LONG>(pels);
}

HRESULT WriteLockedBitmap(Gdiplus::Bitmap* bitmap, IStream* destination, BITMAPINFOHEADER header,
                          RECT region, Gdiplus::PixelFormat pixelFormat,
                          double horizontalResolution, ULONG64* byteSize) {
    if (!bitmap || !destination)
        return E_INVALIDARG;
    // The palette table holds 256 entries at most; a larger count would be read past it.
    if (header.biClrUsed > kMostPaletteEntries)
        return E_INVALIDARG;

    const UINT height = bitmap->GetHeight();
    const UINT width = bitmap->GetWidth();
    Gdiplus::BitmapData data{};
    Gdiplus::Rect whole(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    HRESULT hr = GdiplusStatusToHresult(
        bitmap->LockBits(&whole, Gdiplus::ImageLockModeRead, pixelFormat, &data));
    const bool locked = SUCCEEDED(hr);

    // Index 0 black and index 1 white for 1-bit images; every entry beyond stays zero.
    RGBQUAD palette[kMostPaletteEntries] = {};
    if (locked && header.biBitCount == 1) {
        palette[1].rgbBlue = palette[1].rgbGreen = palette[1].rgbRed = 0xFF;
    }

    const LONG w = Wrap32(static_cast<int64_t>(region.right) - region.left);
    const LONG h = Wrap32(static_cast<int64_t>(region.bottom) - region.top);
    header.biWidth = w;
    header.biHeight = h;

    DWORD masks[3] = {};
    const bool writeMasks = header.biCompression == BI_BITFIELDS &&
                            (header.biBitCount == 16 || header.biBitCount == 32) &&
                            MasksOf(pixelFormat, masks);
    const DWORD maskBytes = writeMasks ? sizeof(masks) : 0;

    // A 1-bit image cropped to a region other than itself is written row by row at the
    // standard size for W bits; everything else as locked.
    const bool cropOneBit =
        header.biBitCount == 1 && locked &&
        !(region.left == 0 && region.top == 0 && static_cast<int64_t>(w) == data.Width &&
          static_cast<int64_t>(h) == data.Height);
    size_t croppedRowBytes = 0;
    LONG croppedRows = 0;
    BYTE* croppedRow = nullptr;
    if (cropOneBit) {
        croppedRowBytes = w > 0 ? (static_cast<size_t>(w) + 31) / 32 * 4 : 0;
        croppedRows = h > 0 ? h : 0;
        if (croppedRowBytes > 0 && croppedRows > 0) {
            croppedRow = new (std::nothrow) BYTE[croppedRowBytes];
            if (!croppedRow)
                hr = E_OUTOFMEMORY;
        }
        header.biSizeImage = static_cast<DWORD>(Wrap32(static_cast<int64_t>(croppedRowBytes) * h));
    } else {
        header.biSizeImage = static_cast<DWORD>(Wrap32(static_cast<int64_t>(data.Stride) * h));
    }
    if (header.biBitCount > 1) {
        const LONG pels = PelsPerMetreFor(horizontalResolution);
        header.biXPelsPerMeter = pels;
        header.biYPelsPerMeter = pels;
    }

    DWORD fileBytes = 0;
    if (SUCCEEDED(hr)) {
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;
        file.bfOffBits = kHeadersBytes + maskBytes + 4 * header.biClrUsed;
        file.bfSize = file.bfOffBits + header.biSizeImage;
        fileBytes = file.bfSize;

        // Grown once to the file's size, so that a destination that reallocates on growth is
        // not copied again for every row; a failed write gives back what the growth added.
        DestinationGrowth growth(destination, file.bfSize);
        ULONG64 written = 0;
        auto put = [&](const void* bytes, ULONG count) {
            const HRESULT result = destination->Write(bytes, count, nullptr);
            if (SUCCEEDED(result))
                written += count;
            return result;
        };
        LARGE_INTEGER origin;
        origin.QuadPart = 0;
        hr = destination->Seek(origin, STREAM_SEEK_SET, nullptr);
        if (SUCCEEDED(hr))
            hr = put(&file, sizeof(file));
        if (SUCCEEDED(hr))
            hr = put(&header, sizeof(header));
        if (SUCCEEDED(hr) && writeMasks)
            hr = put(masks, maskBytes);
        if (SUCCEEDED(hr))
            hr = put(palette, 4 * header.biClrUsed);
        if (SUCCEEDED(hr)) {
            hr = cropOneBit
                     ? (croppedRow ? WriteCroppedRows(destination, data, region, w, croppedRows,
                                                      croppedRow, croppedRowBytes, &written)
                                   : hr)
                     : WriteRows(destination, data, &written);
        }
        if (FAILED(hr))
            growth.Undo(written);
    }
    delete[] croppedRow;

    if (byteSize)
        *byteSize = fileBytes;
    if (locked)
        bitmap->UnlockBits(&data);
    return hr;
}
