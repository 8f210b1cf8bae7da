#include "engine/grey_row_map.h"

#include <cstring>

#include "engine/bitmap_file_plan.h"
#include "engine/grey_tone_table.h"
#include "engine/region_columns.h"
#include "platform/bitmap_format.h"

namespace {

// Builds the tone table from the mean of the whole image, the pixels the page lacks counting as
// 0, and the pair table when it pays and can be had.
void BuildGreyTable(LONG brightness, LONG contrast, GreySource* grey) {
    const GreySourceLayout& layout = grey->layout;
    uint64_t sum = 0;
    for (uint64_t row = 0; row < layout.rows; ++row) {
        const uint64_t start = row * layout.stride;
        if (start >= grey->arrived)
            break;  // the zeros beyond add nothing
        const uint64_t held = grey->arrived - start;
        sum += SumGreyLevels(grey->pixels + start, 0, held < layout.width ? held : layout.width, 1);
    }
    const LONG pixelCount = static_cast<LONG>(layout.width * layout.rows);  // checked to fit
    BuildToneTable(brightness, contrast, MeanGreyLevel(sum, pixelCount), grey->table);
    // Large regions go through the two-level table.
    grey->pairs = PairTableFor(grey->table, static_cast<uint64_t>(grey->width),
                               static_cast<uint64_t>(grey->height));
}

HRESULT PutFilled(DestinationWriter& out, size_t count, BYTE level) {
    return out.PutMade(count, [level](BYTE* to, size_t, size_t n) { std::memset(to, level, n); });
}

// The headers of the written file.
struct GreyFileHeaders {
    bitmap_format::FileSize size;
    BITMAPINFOHEADER info;
};

// The size of the written file and the info header that describes it. In 64 bits, and
// HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) for a file of 4 GiB or more (CheckGreyRegion keeps
// a region's file well below).
HRESULT MakeGreyHeaders(LONG width, LONG height, const BITMAPINFOHEADER& source,
                        GreyFileHeaders* h) {
    const HRESULT hr = bitmap_format::ComputeFileSize(
        kGreyPixelOffset, bitmap_format::RowBytes(static_cast<uint64_t>(width), 8),
        height > 0 ? static_cast<uint64_t>(height) : 0, &h->size);
    if (FAILED(hr))
        return hr;
    // The header describes what is written: a 40-byte info header (readers find the palette
    // at 14 + biSize), one plane, 8 uncompressed bits. Resolution and biClrImportant are the
    // source's.
    BITMAPINFOHEADER& info = h->info;
    info = source;
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biPlanes = 1;
    info.biBitCount = 8;
    info.biCompression = BI_RGB;
    info.biWidth = width;
    info.biHeight = -height;  // rows stored top row first
    info.biClrUsed = kGreyPaletteEntries;
    info.biSizeImage = h->size.imageBytes;
    return S_OK;
}

// The headers, the identity grey palette, the rows and the last block.
HRESULT PutGreyFile(DestinationWriter& out, const GreyFileHeaders& h, RowSource& rows) {
    HRESULT hr = BeginBitmapFile(out, h.size, kGreyPixelOffset, h.info);
    if (FAILED(hr))
        return hr;
    RGBQUAD palette[kGreyPaletteEntries];
    for (DWORD i = 0; i < kGreyPaletteEntries; ++i) {
        const BYTE level = static_cast<BYTE>(i);
        palette[i] = RGBQUAD{level, level, level, 0};
    }
    hr = out.Put(palette, sizeof(palette));
    if (FAILED(hr))
        return hr;
    hr = rows.PutRows(out, static_cast<size_t>(bitmap_format::RowBytes(h.info.biWidth, 8)));
    if (FAILED(hr))
        return hr;
    return out.Finish();
}

}  // namespace

HRESULT CheckGreyRegion(RECT region, LONG* width, LONG* height) {
    const int64_t w = static_cast<int64_t>(region.right) - region.left;
    const int64_t h = static_cast<int64_t>(region.bottom) - region.top;
    if (w < 0 || h < 0 || w > INT32_MAX || h > INT32_MAX)
        return E_INVALIDARG;
    const int64_t outStride =
        static_cast<int64_t>(bitmap_format::RowBytes(static_cast<uint64_t>(w), 8));
    if (h * outStride > kGreyMaxBufferBytes)
        return E_INVALIDARG;
    *width = static_cast<LONG>(w);
    *height = static_cast<LONG>(h);
    return S_OK;
}

HRESULT PrepareGreySource(const PageJob& page, GreySource* grey) {
    const HRESULT hr = CheckGreyRegion(page.region, &grey->width, &grey->height);
    if (FAILED(hr))
        return hr;
    grey->region = page.region;
    grey->layout = page.greyLayout;
    const SourceView& view = page.view;
    grey->arrived = view.size > view.pixelsAt ? view.size - view.pixelsAt : 0;
    grey->pixels = grey->arrived ? view.bytes + view.pixelsAt : nullptr;
    BuildGreyTable(page.adjustment.brightness, page.adjustment.contrast, grey);
    return S_OK;
}

HRESULT MapGreyRegion(const GreySource& grey, DestinationWriter& out) {
    const GreySourceLayout& layout = grey.layout;
    const int64_t rows = layout.rows;
    const int64_t top = grey.region.top;
    const int64_t left = grey.region.left;
    const ColumnSpan columns = ColumnsInside(left, grey.width, layout.width);
    const size_t mapFirst = static_cast<size_t>(columns.first);
    const size_t mapEnd = static_cast<size_t>(columns.end);
    const size_t outStride = static_cast<size_t>(bitmap_format::RowBytes(grey.width, 8));
    const uint16_t* pairs = grey.pairs.get();
    HRESULT hr = S_OK;
    for (LONG i = 0; i < grey.height && SUCCEEDED(hr); ++i) {
        const int64_t y = top + i;
        if (y < 0 || y >= rows || mapFirst == mapEnd) {
            hr = PutFilled(out, outStride, 0);
            continue;
        }
        const uint64_t stored =
            layout.topDown ? static_cast<uint64_t>(y) : static_cast<uint64_t>(rows - 1 - y);
        // Within the stored row's first `width` columns; what the page lacks is level 0.
        const uint64_t at = stored * layout.stride + static_cast<uint64_t>(left) + mapFirst;
        const size_t count = mapEnd - mapFirst;
        const uint64_t inside = at < grey.arrived ? grey.arrived - at : 0;
        const size_t held = inside < count ? static_cast<size_t>(inside) : count;
        const BYTE* from = held ? grey.pixels + at : nullptr;
        hr = PutFilled(out, mapFirst, 0);
        if (SUCCEEDED(hr))
            hr = out.PutMade(held, [&](BYTE* to, size_t done, size_t n) {
                if (pairs)
                    MapLevelPairs(from + done, to, n, pairs, grey.table);
                else
                    MapLevels(from + done, to, n, grey.table);
            });
        if (SUCCEEDED(hr))
            hr = PutFilled(out, count - held, grey.table[0]);
        if (SUCCEEDED(hr))
            hr = PutFilled(out, outStride - mapEnd, 0);
    }
    return hr;
}

HRESULT WriteGreyFile(IStream* destination, LONG width, LONG height, const BITMAPINFOHEADER& source,
                      RowSource& rows, ULONG64* byteSize, SourceForm form, RefusalNote* refusal) {
    GreyFileHeaders headers;
    HRESULT hr = MakeGreyHeaders(width, height, source, &headers);
    if (FAILED(hr))
        return Refuse(refusal, refusal_check::kFileTooLarge, hr);
    DestinationWriter out(destination, form);
    hr = PutGreyFile(out, headers, rows);
    TellFileSize(out, hr, headers.size.fileBytes, byteSize);
    return hr;
}

namespace {

// The region mapped straight into the writer's blocks. A write that fails leaves the writer
// unfinished, and it gives back the growth.
class MappedRows final : public RowSource {
  public:
    explicit MappedRows(const GreySource& grey) : grey_(grey) {}
    HRESULT PutRows(DestinationWriter& out, size_t) override { return MapGreyRegion(grey_, out); }

  private:
    const GreySource& grey_;
};

}  // namespace

HRESULT AdjustGreyBitmap(const PageJob& page) {
    GreySource grey;
    const HRESULT hr = PrepareGreySource(page, &grey);
    if (FAILED(hr))
        return hr;
    if (!page.destination || !page.byteSize)
        return E_INVALIDARG;

    MappedRows rows(grey);
    return WriteGreyFile(page.destination, grey.width, grey.height, page.header, rows,
                         page.byteSize, page.view.form, page.refusal);
}
