#include "engine/bitmap_file_plan.h"

namespace {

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

// The distance between two locked rows, whatever its sign: a bitmap over caller memory, or
// one made from a bottom-up buffer, locks with a negative stride.
uint64_t StrideBytes(INT stride) {
    return stride < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(stride))
                      : static_cast<uint64_t>(stride);
}

// From the start of the destination: the headers of the whole file, then the rows as
// `rows` puts them. The first failure ends it.
HRESULT WriteRowsFile(DestinationWriter& out, const FilePlan& plan, RowSource* rows) {
    HRESULT hr = BeginPlannedFile(out, plan);
    if (FAILED(hr))
        return hr;
    hr = rows->PutRows(out, plan.rowBytes);
    if (FAILED(hr))
        return hr;
    return out.Finish();
}

}  // namespace

HRESULT BeginBitmapFile(DestinationWriter& out, const bitmap_format::FileSize& size,
                        DWORD pixelOffset, const BITMAPINFOHEADER& info) {
    HRESULT hr = out.Begin(size.fileBytes);
    if (FAILED(hr))
        return hr;
    BYTE file[sizeof(BITMAPFILEHEADER)];
    bitmap_format::StoreFileHeader(bitmap_format::FileHeaderFor(size.fileBytes, pixelOffset), file);
    hr = out.Put(file, sizeof(file));
    if (FAILED(hr))
        return hr;
    return out.Put(&info, sizeof(info));
}

HRESULT BeginPlannedFile(DestinationWriter& out, const FilePlan& plan) {
    HRESULT hr = BeginBitmapFile(out, plan.size, plan.pixelOffset, plan.info);
    if (FAILED(hr))
        return hr;
    if (plan.format.compression == BI_BITFIELDS) {
        hr = out.Put(plan.format.masks, sizeof(plan.format.masks));
        if (FAILED(hr))
            return hr;
    }
    return out.Put(plan.palette, sizeof(RGBQUAD) * plan.info.biClrUsed);
}

size_t FileRowBytes(uint64_t width, WORD bits) {
    return static_cast<size_t>(bitmap_format::RowBytes(width, bits));
}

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

LONG PelsPerMetreFor(double dotsPerInch) {
    const double pels = dotsPerInch * 10000.0 / 254.0 + 0.5;
    // Truncation toward zero; a value no LONG holds (or NaN) would be undefined.
    if (!(pels > -2147483649.0 && pels < 2147483648.0))
        return 0;
    return static_cast<LONG>(pels);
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

    DestinationWriter out(output.job.destination, output.job.view.form);
    hr = WriteRowsFile(out, plan, rows);
    TellFileSize(out, hr, plan.size.fileBytes, output.job.byteSize);
    return hr;
}
