#include "engine/grey_row_map.h"

#include <cstring>

#include "engine/bitmap_file_plan.h"
#include "engine/grey_tone_table.h"
#include "engine/region_columns.h"
#include "platform/bitmap_format.h"
#include "platform/stream_size.h"

namespace {

// Pixel data is read through a block of this size, twice: once for the mean, once to map
// the region. A whole copy of the source beside the buffer stream is not needed.
constexpr size_t kReadBlockBytes = 64 * 1024;

// Calls visit(storedRow, column, bytes, count) for every piece of the pixel rows that `block`
// holds: `block` holds bytes [offset, offset + count) of the pixel data, and a piece is the
// part of one stored row's first `width` columns inside it, starting at `column`.
template <class Visit>
void ForEachRowPiece(const BYTE* block, uint64_t offset, size_t count,
                     const GreySourceLayout& layout, Visit&& visit) {
    const uint64_t stride = layout.stride;
    const uint64_t end = offset + count;
    uint64_t at = offset;
    while (at < end) {
        const uint64_t row = at / stride;
        if (row >= layout.rows)
            return;
        const uint64_t rowStart = row * stride;
        const uint64_t column = at - rowStart;
        const uint64_t rowEnd = rowStart + stride < end ? rowStart + stride : end;
        const uint64_t pixelsEnd =
            rowStart + layout.width < rowEnd ? rowStart + layout.width : rowEnd;
        if (at < pixelsEnd)
            visit(row, column, block + (at - offset), static_cast<size_t>(pixelsEnd - at));
        at = rowEnd;
    }
}

// Bytes of pixel data the stream holds from `pixelOffset` to its end (0 when it ends
// before), found by seeking to the end.
HRESULT PixelBytesAvailable(IStream* source, DWORD pixelOffset, uint64_t* available) {
    ULONG64 end = 0;
    const HRESULT hr = SeekToEnd(source, &end);
    if (FAILED(hr))
        return hr;
    *available = end > pixelOffset ? end - pixelOffset : 0;
    return S_OK;
}

// Reads bytes [first, last) of the pixel data (biSizeImage bytes from bfOffBits) block by
// block, handing each to ForEachRowPiece. Bytes that the stream does not supply count as 0, as
// a short read into a zero-filled buffer leaves them; with `stopAtEnd` the pass ends where the
// stream does (for a sum, the zeros beyond add nothing), so that a header declaring far more
// rows than a short stream holds costs no pass over them. The first failing seek or read ends
// it with its HRESULT. Nothing is read past the stream's end: not every memory stream bounds
// such a read itself.
template <class Visit>
HRESULT ReadPixelRows(IStream* source, DWORD pixelOffset, const GreySourceLayout& layout,
                      uint64_t first, uint64_t last, bool stopAtEnd, BYTE* block, Visit&& visit) {
    uint64_t available = 0;
    HRESULT hr = PixelBytesAvailable(source, pixelOffset, &available);
    if (FAILED(hr))
        return hr;
    if (last > layout.sizeImage)
        last = layout.sizeImage;
    hr = SeekTo(source, static_cast<ULONG64>(pixelOffset) + first);
    if (FAILED(hr))
        return hr;
    for (uint64_t done = first; done < last;) {
        const uint64_t left = last - done;
        const ULONG count = static_cast<ULONG>(left < kReadBlockBytes ? left : kReadBlockBytes);
        const uint64_t inside = available > done ? available - done : 0;
        if (inside == 0 && stopAtEnd)
            return S_OK;
        ULONG read = 0;
        if (inside > 0)
            hr = source->Read(block, static_cast<ULONG>(inside < count ? inside : count), &read);
        if (FAILED(hr))
            return hr;
        if (read < count)
            std::memset(block + read, 0, count - read);
        ForEachRowPiece(block, done, count, layout, visit);
        done += count;
    }
    return S_OK;
}

// Builds the tone table from the mean of the whole image: the failing stream call's HRESULT or
// E_OUTOFMEMORY otherwise.
HRESULT ReadGreySource(IStream* source, LONG brightness, LONG contrast, LONG width, LONG height,
                       GreySource* grey) {
    HRESULT hr = S_OK;
    const GreySourceLayout& layout = grey->layout;

    // The pixel data is read twice through one small block rather than copied whole beside
    // the source stream: once for the mean, once to map the region.
    grey->blockBytes = layout.sizeImage < kReadBlockBytes ? layout.sizeImage : kReadBlockBytes;
    if (!grey->block.Allocate(grey->blockBytes))
        return E_OUTOFMEMORY;

    // The mean covers the whole image, whatever the region.
    uint64_t sum = 0;
    hr = ReadPixelRows(source, grey->pixelsAt, layout, 0, layout.sizeImage, true, grey->block.get(),
                       [&sum](uint64_t, uint64_t, const BYTE* bytes, size_t count) {
                           sum += SumGreyLevels(bytes, count, count, 1);
                       });
    if (FAILED(hr))
        return hr;

    const LONG pixelCount = static_cast<LONG>(layout.width * layout.rows);  // checked to fit
    BuildToneTable(brightness, contrast, MeanGreyLevel(sum, pixelCount), grey->table);
    // Large regions go through the two-level table.
    grey->pairs =
        PairTableFor(grey->table, static_cast<uint64_t>(width), static_cast<uint64_t>(height));
    return S_OK;
}

// Bytes [start, end) of the pixel data, held in the read block and loaded again around what
// the map asks for next. Bytes that the stream does not supply count as 0, as in
// ReadPixelRows; nothing is read past the stream's end.
class SourceWindow {
  public:
    // `first` and `last` bound the bytes the map will ask for; `forward` tells that it asks
    // for them in rising order (a top-down source), so that a window starts where it is
    // asked, and else ends there.
    SourceWindow(IStream* source, const GreySource& grey, uint64_t available, uint64_t first,
                 uint64_t last, bool forward)
        : source_(source),
          pixelOffset_(grey.pixelsAt),
          available_(available),
          block_(grey.block.get()),
          blockBytes_(grey.blockBytes),
          first_(first),
          last_(last),
          forward_(forward) {}

    // Sets *bytes to pixel-data byte `at` and *count to how many of the `wanted` bytes from
    // there the window holds (at least one). [at, at + wanted) lies within [first, last).
    HRESULT Bytes(uint64_t at, size_t wanted, const BYTE** bytes, size_t* count) {
        if (at < start_ || at >= end_) {
            const uint64_t need = wanted < blockBytes_ ? wanted : blockBytes_;
            uint64_t start = at;
            if (!forward_)
                start = at + need > first_ + blockBytes_ ? at + need - blockBytes_ : first_;
            const uint64_t end = start + blockBytes_ < last_ ? start + blockBytes_ : last_;
            const HRESULT hr = Load(start, end);
            if (FAILED(hr))
                return hr;
        }
        *bytes = block_ + (at - start_);
        const uint64_t held = end_ - at;
        *count = held < wanted ? static_cast<size_t>(held) : wanted;
        return S_OK;
    }

  private:
    HRESULT Load(uint64_t start, uint64_t end) {
        start_ = end_ = 0;
        const uint64_t inside = end < available_ ? end : available_;
        size_t got = 0;
        if (start < inside) {
            HRESULT hr = S_OK;
            if (position_ != start) {
                hr = SeekTo(source_, static_cast<ULONG64>(pixelOffset_) + start);
                if (FAILED(hr))
                    return hr;
            }
            const ULONG asked = static_cast<ULONG>(inside - start);
            ULONG read = 0;
            position_ = kUnknown;
            hr = source_->Read(block_, asked, &read);
            if (FAILED(hr))
                return hr;
            got = read < asked ? read : asked;
            position_ = start + got;
        }
        std::memset(block_ + got, 0, static_cast<size_t>(end - start) - got);
        start_ = start;
        end_ = end;
        return S_OK;
    }

    static constexpr uint64_t kUnknown = UINT64_MAX;
    IStream* source_;
    DWORD pixelOffset_;
    uint64_t available_;
    BYTE* block_;
    size_t blockBytes_;
    uint64_t first_;
    uint64_t last_;
    bool forward_;
    uint64_t start_ = 0;
    uint64_t end_ = 0;
    uint64_t position_ = kUnknown;  // the source's position, in pixel-data bytes
};

HRESULT PutZeros(DestinationWriter& out, size_t count) {
    return out.PutMade(count, [](BYTE* to, size_t, size_t n) { std::memset(to, 0, n); });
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
    const LONG outStride = GreyOutputStride(width);
    const HRESULT hr =
        bitmap_format::ComputeFileSize(kGreyPixelOffset, static_cast<uint64_t>(outStride),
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
    hr = rows.PutRows(out, static_cast<size_t>(GreyOutputStride(h.info.biWidth)));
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
    if (!page.source)
        return E_INVALIDARG;
    const HRESULT hr = CheckGreyRegion(page.region, &grey->width, &grey->height);
    if (FAILED(hr))
        return hr;
    grey->region = page.region;
    grey->pixelsAt = page.view.pixelsAt;
    grey->layout = page.greyLayout;
    return ReadGreySource(page.source, page.adjustment.brightness, page.adjustment.contrast,
                          grey->width, grey->height, grey);
}

HRESULT MapGreyRegion(IStream* source, const GreySource& grey, DestinationWriter& out) {
    const RECT& region = grey.region;
    const LONG width = grey.width;
    const LONG height = grey.height;
    const GreySourceLayout& layout = grey.layout;
    uint64_t available = 0;
    HRESULT hr = PixelBytesAvailable(source, grey.pixelsAt, &available);
    if (FAILED(hr))
        return hr;

    const int64_t rows = layout.rows;
    const int64_t top = region.top;
    const int64_t left = region.left;
    const ColumnSpan columns = ColumnsInside(left, width, layout.width);
    const int64_t mapFirst = columns.first;
    const int64_t mapEnd = columns.end;
    // Displayed rows [shownFirst, shownEnd) of the image are shown; their stored bytes bound
    // what is read.
    const int64_t shownFirst = top > 0 ? top : 0;
    const int64_t shownEnd = top + height < rows ? top + height : rows;
    uint64_t firstByte = 0;
    uint64_t lastByte = 0;
    if (shownFirst < shownEnd) {
        const int64_t storedFirst = layout.topDown ? shownFirst : rows - shownEnd;
        const int64_t storedEnd = layout.topDown ? shownEnd : rows - shownFirst;
        firstByte = static_cast<uint64_t>(storedFirst) * layout.stride;
        lastByte = static_cast<uint64_t>(storedEnd) * layout.stride;
    }
    SourceWindow window(source, grey, available, firstByte, lastByte, layout.topDown);

    const size_t outStride = static_cast<size_t>(GreyOutputStride(width));
    const uint16_t* pairs = grey.pairs.get();
    for (LONG i = 0; i < height; ++i) {
        const int64_t y = top + i;
        if (y < 0 || y >= rows || mapFirst == mapEnd) {
            hr = PutZeros(out, outStride);
            if (FAILED(hr))
                return hr;
            continue;
        }
        hr = PutZeros(out, static_cast<size_t>(mapFirst));
        if (FAILED(hr))
            return hr;
        const uint64_t stored =
            layout.topDown ? static_cast<uint64_t>(y) : static_cast<uint64_t>(rows - 1 - y);
        uint64_t at = stored * layout.stride + static_cast<uint64_t>(left + mapFirst);
        size_t left_to_map = static_cast<size_t>(mapEnd - mapFirst);
        while (left_to_map > 0) {
            const BYTE* from = nullptr;
            size_t held = 0;
            hr = window.Bytes(at, left_to_map, &from, &held);
            if (FAILED(hr))
                return hr;
            at += held;
            left_to_map -= held;
            hr = out.PutMade(held, [&](BYTE* to, size_t done, size_t n) {
                if (pairs)
                    MapLevelPairs(from + done, to, n, pairs, grey.table);
                else
                    MapLevels(from + done, to, n, grey.table);
            });
            if (FAILED(hr))
                return hr;
        }
        hr = PutZeros(out, outStride - static_cast<size_t>(mapEnd));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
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

// The region mapped straight into the writer's blocks. A source that fails leaves the writer
// unfinished, and it gives back the growth.
class MappedRows final : public RowSource {
  public:
    MappedRows(IStream* source, const GreySource& grey) : source_(source), grey_(grey) {}
    HRESULT PutRows(DestinationWriter& out, size_t) override {
        return MapGreyRegion(source_, grey_, out);
    }

  private:
    IStream* source_;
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

    MappedRows rows(page.source, grey);
    return WriteGreyFile(page.destination, grey.width, grey.height, page.header, rows,
                         page.byteSize, page.adjustment.form, page.refusal);
}
