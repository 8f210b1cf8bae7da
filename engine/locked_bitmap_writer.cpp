#include "engine/locked_bitmap_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/bitmap_file_header.h"
#include "engine/destination_writer.h"
#include "engine/gdiplus_holders.h"
#include "engine/gdiplus_status.h"
#include "platform/bitmap_format.h"

namespace {

constexpr DWORD kMostPaletteEntries = 256;

// What pixels locked in one GDI+ format are, in a bitmap file's terms.
struct FileFormat {
    WORD bits = 0;
    DWORD compression = BI_RGB;
    DWORD masks[3] = {};  // red, green, blue; written after the info header for BI_BITFIELDS
    bool indexed = false;
};

// The file's description of pixels locked in `format`, or false for a format no bitmap file
// holds. 5-6-5 needs its masks. 5-5-5 and 32-bit x-r-g-b read the same with BI_RGB as with
// their masks: they keep BI_BITFIELDS where the source declared it at the same depth, so that
// a source whose format the platform kept keeps its compression, and take BI_RGB otherwise. Any
// other compression of the source (run lengths included) is never carried over: the locked pixels
// are raw.
bool DescribeLockedFormat(Gdiplus::PixelFormat format, const BITMAPINFOHEADER& source,
                          FileFormat* out) {
    FileFormat f;
    auto bitFields = [&](const bitmap_format::Masks& masks) {
        f.compression = BI_BITFIELDS;
        f.masks[0] = masks.red, f.masks[1] = masks.green, f.masks[2] = masks.blue;
    };
    const bool sourceBitFields = source.biCompression == BI_BITFIELDS;
    switch (format) {
        case PixelFormat1bppIndexed:
            f.bits = 1, f.indexed = true;
            break;
        case PixelFormat4bppIndexed:
            f.bits = 4, f.indexed = true;
            break;
        case PixelFormat8bppIndexed:
            f.bits = 8, f.indexed = true;
            break;
        case PixelFormat16bppRGB555:
            f.bits = 16;
            if (sourceBitFields && source.biBitCount == 16)
                bitFields(bitmap_format::kMasks555);
            break;
        case PixelFormat16bppRGB565:
            f.bits = 16;
            bitFields(bitmap_format::kMasks565);
            break;
        case PixelFormat24bppRGB:
            f.bits = 24;
            break;
        case PixelFormat32bppRGB:
        case PixelFormat32bppARGB:
            f.bits = 32;
            if (sourceBitFields && source.biBitCount == 32)
                bitFields(bitmap_format::kMasks32);
            break;
        default:
            return false;
    }
    *out = f;
    return true;
}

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

// A signed 32-bit product or difference, wrapping as the file's 32-bit fields do, without
// the undefined behaviour of an overflowing int.
LONG Wrap32(int64_t value) {
    return static_cast<LONG>(static_cast<uint32_t>(value));
}

// The 40-byte info header for pixels of `format`, W x H, bottom-up. Resolution and
// biClrImportant stay the source's where they do not contradict what is written: more than
// 1 bit takes the resolution the platform decoded, and an important-colour count beyond the
// palette becomes 0 (all).
BITMAPINFOHEADER InfoHeaderFor(const BITMAPINFOHEADER& source, const FileFormat& format, LONG w,
                               LONG h, DWORD colours, DWORD imageBytes, double resolution) {
    BITMAPINFOHEADER header = source;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = format.bits;
    header.biCompression = format.compression;
    header.biSizeImage = imageBytes;
    if (format.bits > 1) {
        const LONG pels = PelsPerMetreFor(resolution);
        header.biXPelsPerMeter = pels;
        header.biYPelsPerMeter = pels;
    }
    header.biClrUsed = colours;
    if (header.biClrImportant > colours)
        header.biClrImportant = 0;
    return header;
}

// Begins `out` for the file and puts its file header, info header, masks and palette.
HRESULT BeginFile(DestinationWriter& out, const bitmap_format::FileSize& size, DWORD pixelOffset,
                  const BITMAPINFOHEADER& info, const FileFormat& format, const RGBQUAD* palette) {
    HRESULT hr = BeginBitmapFile(out, size, pixelOffset, info);
    if (FAILED(hr))
        return hr;
    if (format.compression == BI_BITFIELDS) {
        hr = out.Put(format.masks, sizeof(format.masks));
        if (FAILED(hr))
            return hr;
    }
    return out.Put(palette, sizeof(RGBQUAD) * info.biClrUsed);
}

// Bytes of one row of a bitmap file: W pixels of `bits`, padded to 4 bytes.
size_t FileRowBytes(uint64_t width, WORD bits) {
    return static_cast<size_t>(bitmap_format::RowBytes(width, bits));
}

// The distance between two locked rows, whatever its sign: a bitmap over caller memory, or
// one made from a bottom-up buffer, locks with a negative stride.
uint64_t StrideBytes(INT stride) {
    return stride < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(stride))
                      : static_cast<uint64_t>(stride);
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

// Everything that a file of the locked pixels needs, worked out before the first write.
struct FilePlan {
    bitmap_format::FileSize size{};
    DWORD pixelOffset = 0;
    BITMAPINFOHEADER info{};
    FileFormat format;
    RGBQUAD palette[kMostPaletteEntries] = {};
    // The cropped 1-bit layout: W bits per row, `rows` rows of `rowBytes`.
    bool cropOneBit = false;
    RECT region{};
    LONG rows = 0;
    size_t rowBytes = 0;
};

// The headers and row layout of the file for `data`, locked in `plan->format` with `colours`
// palette entries. E_INVALIDARG for a bitmap of more than 1 bit whose size is not the region's;
// HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) for a file of 4 GiB or more.
HRESULT PlanFile(const BITMAPINFOHEADER& header, RECT region, double resolution, DWORD colours,
                 const Gdiplus::BitmapData& data, FilePlan* plan, RefusalNote* refusal) {
    plan->region = region;
    const LONG w = Wrap32(static_cast<int64_t>(region.right) - region.left);
    const LONG h = Wrap32(static_cast<int64_t>(region.bottom) - region.top);
    const bool regionSized =
        static_cast<int64_t>(w) == data.Width && static_cast<int64_t>(h) == data.Height;
    // Any bitmap of more than 1 bit was drawn at the region's size, already shifted: its rows
    // are the file's, and a bitmap of another size has no rows the header could describe. A
    // 1-bit image is the whole source; cropped to a region other than itself, it is written
    // at the standard row size for W bits.
    if (plan->format.bits > 1 && !regionSized)
        return E_INVALIDARG;
    plan->cropOneBit =
        plan->format.bits == 1 && !(region.left == 0 && region.top == 0 && regionSized);
    if (plan->cropOneBit) {
        plan->rowBytes = w > 0 ? FileRowBytes(static_cast<uint64_t>(w), 1) : 0;
        plan->rows = h > 0 ? h : 0;
    } else {
        // The file's own row size; a lock whose rows are shorter has no such rows to give.
        plan->rowBytes = FileRowBytes(data.Width, plan->format.bits);
        if (StrideBytes(data.Stride) < plan->rowBytes)
            return E_INVALIDARG;
    }
    const DWORD offBits =
        bitmap_format::kHeadersBytes +
        (plan->format.compression == BI_BITFIELDS ? sizeof(plan->format.masks) : 0) +
        sizeof(RGBQUAD) * colours;
    // In 64 bits, and refused at 4 GiB: the header's 32-bit fields would wrap and tell a few
    // bytes for gigabytes written.
    const uint64_t rows = h > 0 ? static_cast<uint64_t>(h) : 0;
    const HRESULT hr = bitmap_format::ComputeFileSize(offBits, plan->rowBytes, rows, &plan->size);
    if (FAILED(hr))
        return Refuse(refusal, refusal_check::kFileTooLarge, hr);

    plan->info =
        InfoHeaderFor(header, plan->format, w, h, colours, plan->size.imageBytes, resolution);
    plan->pixelOffset = offBits;
    return S_OK;
}

// From the start of the destination: headers, masks, palette and rows, in blocks. The first
// failing call ends it, and the writer then gives back what its growth added.
HRESULT WriteFile(DestinationWriter& out, const FilePlan& plan, const Gdiplus::BitmapData& data) {
    HRESULT hr = BeginFile(out, plan.size, plan.pixelOffset, plan.info, plan.format, plan.palette);
    if (FAILED(hr))
        return hr;
    hr = plan.cropOneBit ? WriteCroppedOneBitRows(out, data, plan.region, plan.info.biWidth,
                                                  plan.rows, plan.rowBytes)
                         : WriteRows(out, data, plan.rowBytes);
    if (FAILED(hr))
        return hr;
    return out.Finish();
}

// From the start of the destination: the headers of the whole file, then the rows as
// `rows` puts them. The first failure ends it.
HRESULT WriteRowsFile(DestinationWriter& out, const FilePlan& plan, RowSource* rows) {
    HRESULT hr = BeginFile(out, plan.size, plan.pixelOffset, plan.info, plan.format, plan.palette);
    if (FAILED(hr))
        return hr;
    hr = rows->PutRows(out, plan.rowBytes);
    if (FAILED(hr))
        return hr;
    return out.Finish();
}

}  // namespace

LONG PelsPerMetreFor(double dotsPerInch) {
    const double pels = dotsPerInch * 10000.0 / 254.0 + 0.5;
    // Truncation toward zero; a value no LONG holds (or NaN) would be undefined.
    if (!(pels > -2147483649.0 && pels < 2147483648.0))
        return 0;
    return static_cast<LONG>(pels);
}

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

    DestinationWriter out(output.job.destination, output.job.adjustment.form);
    hr = WriteFile(out, plan, lock.data());
    TellFileSize(out, hr, plan.size.fileBytes, output.job.byteSize);
    return hr;
}

HRESULT LockedBitmapFileSize(const BITMAPINFOHEADER& header, RECT region,
                             Gdiplus::PixelFormat pixelFormat, DWORD colours,
                             const Gdiplus::BitmapData& data, ULONG64* fileBytes) {
    if (!fileBytes)
        return E_INVALIDARG;
    FilePlan plan;
    if (!DescribeLockedFormat(pixelFormat, header, &plan.format))
        return HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT);
    if (colours > kMostPaletteEntries || (!plan.format.indexed && colours != 0))
        return E_INVALIDARG;
    const HRESULT hr = PlanFile(header, region, 0.0, colours, data, &plan, nullptr);
    if (FAILED(hr))
        return hr;
    *fileBytes = plan.size.fileBytes;
    return S_OK;
}

HRESULT WriteBitmapRows(const OutputPage& output, RowSource* rows) {
    if (!output.job.destination || !rows)
        return E_INVALIDARG;
    const int64_t w = static_cast<int64_t>(output.job.region.right) - output.job.region.left;
    const int64_t h = static_cast<int64_t>(output.job.region.bottom) - output.job.region.top;
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX)
        return E_INVALIDARG;
    FilePlan plan;
    if (!DescribeLockedFormat(output.format, output.job.header, &plan.format) ||
        plan.format.indexed)
        return Refuse(output.job.refusal, refusal_check::kPixelFormat,
                      HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT));
    // The plan of one bitmap of the output.region's size, as the whole-page writer makes it.
    Gdiplus::BitmapData whole{};
    whole.Width = static_cast<UINT>(w);
    whole.Height = static_cast<UINT>(h);
    whole.Stride = static_cast<INT>(FileRowBytes(whole.Width, plan.format.bits));
    HRESULT hr = PlanFile(output.job.header, output.job.region, output.resolution, 0, whole, &plan,
                          output.job.refusal);
    if (FAILED(hr))
        return hr;

    DestinationWriter out(output.job.destination, output.job.adjustment.form);
    hr = WriteRowsFile(out, plan, rows);
    TellFileSize(out, hr, plan.size.fileBytes, output.job.byteSize);
    return hr;
}
