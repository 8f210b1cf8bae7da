#include "engine/locked_bitmap_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/bitmap_file_plan.h"
#include "engine/destination_writer.h"
#include "engine/gdiplus_holders.h"
#include "platform/bitmap_format.h"

namespace {

RGBQUAD Entry(BYTE red, BYTE green, BYTE blue) {
    RGBQUAD entry;
    entry.rgbBlue = blue;
    entry.rgbGreen = green;
    entry.rgbRed = red;
    entry.rgbReserved = 0;
    return entry;
}

// The palette of an indexed bitmap as the platform holds it, at most 2^bits entries (the
// pixels index no more). Where the platform holds none: black to white in 2^bits steps (black
// and white for 1 bit). A palette query that fails is the writer's failure.
HRESULT ReadPalette(Gdiplus::Bitmap* bitmap, WORD bits, RGBQUAD palette[kMostPaletteEntries],
                    DWORD* count) {
    using namespace Gdiplus::DllExports;
    const DWORD most = DWORD{1} << bits;
    INT size = 0;
    HRESULT hr = GdiplusStatusToHresult(GdipGetImagePaletteSize(NativeImage(bitmap), &size));
    if (FAILED(hr))
        return hr;
    constexpr size_t kEntriesAt = offsetof(Gdiplus::ColorPalette, Entries);
    // Room for the record with 256 entries, the most any indexed format has.
    alignas(Gdiplus::ColorPalette) BYTE record[kEntriesAt + sizeof(Gdiplus::ARGB) * 256] = {};
    if (size < 0 || static_cast<size_t>(size) > sizeof(record))
        return E_INVALIDARG;  // more entries than any bitmap file's palette holds
    auto* colours = reinterpret_cast<Gdiplus::ColorPalette*>(record);
    hr = GdiplusStatusToHresult(GdipGetImagePalette(NativeImage(bitmap), colours, size));
    if (FAILED(hr))
        return hr;
    if (colours->Count > (sizeof(record) - kEntriesAt) / sizeof(Gdiplus::ARGB))
        return E_INVALIDARG;

    if (colours->Count == 0) {
        for (DWORD i = 0; i < most; ++i) {
            const BYTE level = static_cast<BYTE>(i * 255 / (most - 1));
            palette[i] = Entry(level, level, level);
        }
        *count = most;
        return S_OK;
    }
    *count = colours->Count < most ? colours->Count : most;
    for (DWORD i = 0; i < *count; ++i) {
        Gdiplus::ARGB argb;
        std::memcpy(&argb, record + kEntriesAt + sizeof(argb) * i, sizeof(argb));
        palette[i] = Entry(static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8),
                           static_cast<BYTE>(argb));
    }
    return S_OK;
}

// The locked rows, bottom row first, `rowBytes` of each, gathered into the writer's blocks.
// Rows are walked with the lock's signed stride.
HRESULT WriteRows(DestinationWriter& out, const Gdiplus::BitmapData& data, size_t rowBytes) {
    const BYTE* scan0 = static_cast<const BYTE*>(data.Scan0);
    for (UINT k = data.Height; k-- > 0;) {
        const HRESULT hr = out.Put(
            scan0 + static_cast<ptrdiff_t>(k) * static_cast<ptrdiff_t>(data.Stride), rowBytes);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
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

// The region of a 1-bit image, bottom row first, each row at the standard size for W bits
// (`rowBytes`), assembled in place in the writer's block (a row wider than the room left
// goes in pieces). Rows and bits outside the locked image are 0, and so are the bits past W.
HRESULT WriteCroppedOneBitRows(DestinationWriter& out, const Gdiplus::BitmapData& data, RECT region,
                               LONG w, LONG rows, size_t rowBytes) {
    const BYTE* scan0 = static_cast<const BYTE*>(data.Scan0);
    const int64_t imageWidth = data.Width;
    const int64_t imageHeight = data.Height;
    const size_t usedBytes = w > 0 ? (static_cast<size_t>(w) + 7) / 8 : 0;
    const int tailBits = w % 8;
    const BYTE tailMask = static_cast<BYTE>(0xFF << (8 - tailBits));
    for (LONG r = rows; r-- > 0;) {
        const int64_t sy = static_cast<int64_t>(region.top) + r;
        const BYTE* source = sy >= 0 && sy < imageHeight
                                 ? scan0 + static_cast<ptrdiff_t>(sy) * data.Stride
                                 : nullptr;
        const HRESULT hr = out.PutMade(rowBytes, [&](BYTE* to, size_t at, size_t count) {
            for (size_t i = 0; i < count; ++i) {
                const size_t j = at + i;
                BYTE bits = 0;
                if (source && j < usedBytes) {
                    bits =
                        EightBitsAt(source, region.left + 8 * static_cast<int64_t>(j), imageWidth);
                    if (j + 1 == usedBytes && tailBits != 0)
                        bits &= tailMask;
                }
                to[i] = bits;
            }
        });
        if (FAILED(hr))
            return hr;
    }
    return out.Result();
}

// From the start of the destination: headers, masks, palette and rows, in blocks. The first
// failing call ends it, and the writer then gives back what its growth added.
HRESULT WriteFile(DestinationWriter& out, const FilePlan& plan, const Gdiplus::BitmapData& data) {
    HRESULT hr = BeginPlannedFile(out, plan);
    if (FAILED(hr))
        return hr;
    hr = plan.cropOneBit ? WriteCroppedOneBitRows(out, data, plan.region, plan.info.biWidth,
                                                  plan.rows, plan.rowBytes)
                         : WriteRows(out, data, plan.rowBytes);
    if (FAILED(hr))
        return hr;
    return out.Finish();
}

}  // namespace

HRESULT WriteLockedBitmap(Gdiplus::Bitmap* bitmap, const OutputPage& output) {
    if (!bitmap || !output.job.destination)
        return E_INVALIDARG;

    const UINT height = bitmap->GetHeight();
    const UINT width = bitmap->GetWidth();
    // The format decides the palette: only indexed formats take one. The platform may report
    // a palette for a true-colour bitmap too (a 5-6-5 file decoded into 32 bits keeps 256
    // entries), which its pixels do not use. A format no bitmap file holds is refused after
    // the lock, which reports an unusable one first.
    FilePlan plan;
    const bool describable = DescribeLockedFormat(output.format, output.job.header, &plan.format);
    DWORD colours = 0;
    if (describable && plan.format.indexed) {
        const HRESULT hr = ReadPalette(bitmap, plan.format.bits, plan.palette, &colours);
        if (FAILED(hr))
            return hr;
    }

    BitmapLock lock;
    HRESULT hr =
        lock.Lock(bitmap, Gdiplus::Rect(0, 0, static_cast<INT>(width), static_cast<INT>(height)),
                  Gdiplus::ImageLockModeRead, output.format);
    if (FAILED(hr))
        return hr;
    if (!describable)
        return Refuse(output.job.refusal, refusal_check::kPixelFormat,
                      HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT));
    hr = PlanFile(output.job.header, output.job.region, output.resolution, colours, lock.data(),
                  &plan, output.job.refusal);
    if (FAILED(hr))
        return hr;

    DestinationWriter out(output.job.destination, output.job.view.form);
    hr = WriteFile(out, plan, lock.data());
    TellFileSize(out, hr, plan.size.fileBytes, output.job.byteSize);
    return hr;
}
