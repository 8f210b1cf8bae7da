#include "engine/grey_tone_path.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "engine/bitmap_file_size.h"
#include "engine/destination_writer.h"
#include "engine/grey_tone_table.h"
#include "engine/heap_buffer.h"

namespace {

constexpr DWORD kPaletteEntries = 256;
constexpr DWORD kFileHeaderBytes = sizeof(BITMAPFILEHEADER);
constexpr DWORD kInfoHeaderBytes = sizeof(BITMAPINFOHEADER);
constexpr DWORD kPaletteBytes = kPaletteEntries * sizeof(RGBQUAD);
constexpr DWORD kGreyPixelOffset = kFileHeaderBytes + kInfoHeaderBytes + kPaletteBytes;  // 1078

// The output's pixel bytes (biSizeImage, and the buffer ReadAdjustedGreyPixels returns) are
// a LONG and the written file's size (those + 1078) a 32-bit value: keeping them at most this
// large keeps both, and the source's pixel count, from overflowing.
constexpr int64_t kMaxBufferBytes = INT32_MAX - static_cast<int64_t>(kGreyPixelOffset);

HRESULT InvalidData() {
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
}

HRESULT SeekFromStart(IStream* stream, ULONG64 offset) {
    LARGE_INTEGER move;
    move.QuadPart = static_cast<LONGLONG>(offset);
    return stream->Seek(move, STREAM_SEEK_SET, nullptr);
}

// Pixel data is read through a block of this size, twice: once for the mean, once to map
// the region. A whole copy of the source beside the buffer stream is not needed.
constexpr size_t kReadBlockBytes = 64 * 1024;
// Regions of at least this many pixels are mapped through the two-level table.
constexpr uint64_t kPairTableMinimumPixels = uint64_t{1} << 18;
// Rows narrower than this are mostly the single-level tail of the pair loop.
constexpr LONG kPairTableMinimumWidth = 64;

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
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    ULARGE_INTEGER end;
    end.QuadPart = 0;
    HRESULT hr = source->Seek(zero, STREAM_SEEK_END, &end);
    if (FAILED(hr))
        return hr;
    const uint64_t available = end.QuadPart > pixelOffset ? end.QuadPart - pixelOffset : 0;
    if (last > layout.sizeImage)
        last = layout.sizeImage;
    hr = SeekFromStart(source, static_cast<ULONG64>(pixelOffset) + first);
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

// What the map needs once the source's headers are read and its mean is known.
struct GreySource {
    BITMAPFILEHEADER file;
    GreySourceLayout layout;
    BYTE table[256];
    std::unique_ptr<uint16_t[]> pairs;  // the two-level table, for large regions
    HeapBuffer block;                   // the pixel data is read through it
    size_t blockBytes = 0;
};

// Reads the source's headers, refuses what CheckGreyHeader refuses, and builds the tone table
// from the mean of the whole image: the failing stream call's HRESULT, E_OUTOFMEMORY or
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) otherwise.
HRESULT ReadGreySource(IStream* source, LONG brightness, LONG contrast, LONG width, LONG height,
                       GreySource* grey) {
    BITMAPINFOHEADER infoHeader;
    std::memset(&grey->file, 0, sizeof(grey->file));
    std::memset(&infoHeader, 0, sizeof(infoHeader));
    // The counts read are not examined: what a short stream does not supply stays 0.
    ULONG read = 0;
    HRESULT hr = SeekFromStart(source, 0);
    if (FAILED(hr))
        return hr;
    hr = source->Read(&grey->file, kFileHeaderBytes, &read);
    if (FAILED(hr))
        return hr;
    hr = source->Read(&infoHeader, kInfoHeaderBytes, &read);
    if (FAILED(hr))
        return hr;
    hr = CheckGreyHeader(infoHeader, &grey->layout);
    if (FAILED(hr))
        return hr;
    const GreySourceLayout& layout = grey->layout;

    // The pixel data is read twice through one small block rather than copied whole beside
    // the source stream: once for the mean, once to map the region.
    grey->blockBytes = layout.sizeImage < kReadBlockBytes ? layout.sizeImage : kReadBlockBytes;
    if (!grey->block.Allocate(grey->blockBytes))
        return E_OUTOFMEMORY;

    // The mean covers the whole image, whatever the region.
    uint64_t sum = 0;
    hr = ReadPixelRows(source, grey->file.bfOffBits, layout, 0, layout.sizeImage, true,
                       grey->block.get(),
                       [&sum](uint64_t, uint64_t, const BYTE* bytes, size_t count) {
                           sum += SumGreyLevels(bytes, count, count, 1);
                       });
    if (FAILED(hr))
        return hr;

    const LONG pixelCount = static_cast<LONG>(layout.width * layout.rows);  // checked to fit
    BuildToneTable(brightness, contrast, MeanGreyLevel(sum, pixelCount), grey->table);
    // Large regions go through the two-level table; its 128 KiB are not worth building for a
    // small one, nor needed when they cannot be had.
    if (width >= kPairTableMinimumWidth &&
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) >= kPairTableMinimumPixels) {
        grey->pairs.reset(new (std::nothrow) uint16_t[kGreyPairEntries]);
        if (grey->pairs)
            BuildGreyPairTable(grey->table, grey->pairs.get());
    }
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
          pixelOffset_(grey.file.bfOffBits),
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
                hr = SeekFromStart(source_, static_cast<ULONG64>(pixelOffset_) + start);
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

// Where the map's output goes, piece by piece: Take(wanted, &got) gives room for got bytes
// (1 <= got <= wanted), or null after a failure that Result() tells; Done(n) keeps n of them.

// Into the application's stream, through the block of the destination writer.
class WriterSink {
  public:
    explicit WriterSink(DestinationWriter& out) : out_(out) {}
    BYTE* Take(size_t wanted, size_t* got) {
        const size_t room = out_.Room();
        *got = wanted < room ? wanted : room;
        return out_.Reserve(*got);
    }
    void Done(size_t count) { out_.Commit(count); }
    HRESULT Result() const { return out_.Result(); }

  private:
    DestinationWriter& out_;
};

// Into a buffer of H rows of D bytes that holds the file's rows last first (row H - 1 - i of
// the buffer is row i of the file), as AdjustGreyPixels returns it.
class BufferSink {
  public:
    BufferSink(BYTE* buffer, size_t stride, size_t rows)
        : buffer_(buffer), stride_(stride), rows_(rows) {}
    BYTE* Take(size_t wanted, size_t* got) {
        if (column_ == stride_) {
            ++row_;
            column_ = 0;
        }
        const size_t room = stride_ - column_;
        *got = wanted < room ? wanted : room;
        return buffer_ + (rows_ - 1 - row_) * stride_ + column_;
    }
    void Done(size_t count) { column_ += count; }
    HRESULT Result() const { return S_OK; }

  private:
    BYTE* buffer_;
    size_t stride_;
    size_t rows_;
    size_t row_ = 0;
    size_t column_ = 0;
};

template <class Sink>
HRESULT PutZeros(Sink& sink, size_t count) {
    while (count > 0) {
        size_t got = 0;
        BYTE* to = sink.Take(count, &got);
        if (!to)
            return sink.Result();
        std::memset(to, 0, got);
        sink.Done(got);
        count -= got;
    }
    return S_OK;
}

// Maps the region through the tone table into `sink`, in the order the file holds its rows:
// displayed row top first, each of D = GreyOutputStride(W) bytes, whose column j is the
// source's column left + j and 0 outside the source (the padding too). Only the stored rows
// the region shows are read. The failing stream call's HRESULT, the sink's, or S_OK.
template <class Sink>
HRESULT MapGreyRegion(IStream* source, const GreySource& grey, RECT region, LONG width, LONG height,
                      Sink& sink) {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    ULARGE_INTEGER end;
    end.QuadPart = 0;
    HRESULT hr = source->Seek(zero, STREAM_SEEK_END, &end);
    if (FAILED(hr))
        return hr;
    const GreySourceLayout& layout = grey.layout;
    const DWORD pixelOffset = grey.file.bfOffBits;
    const uint64_t available = end.QuadPart > pixelOffset ? end.QuadPart - pixelOffset : 0;

    const int64_t rows = layout.rows;
    const int64_t top = region.top;
    const int64_t left = region.left;
    // Columns j of an output row that the source supplies: [mapFirst, mapEnd).
    int64_t mapFirst = left < 0 ? -left : 0;
    if (mapFirst > width)
        mapFirst = width;
    int64_t mapEnd = static_cast<int64_t>(layout.width) - left;
    if (mapEnd > width)
        mapEnd = width;
    if (mapEnd < mapFirst)
        mapEnd = mapFirst;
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
            hr = PutZeros(sink, outStride);
            if (FAILED(hr))
                return hr;
            continue;
        }
        hr = PutZeros(sink, static_cast<size_t>(mapFirst));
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
            while (held > 0) {
                size_t got = 0;
                BYTE* to = sink.Take(held, &got);
                if (!to)
                    return sink.Result();
                if (pairs)
                    MapGreyLevelPairs(from, to, got, pairs, grey.table);
                else
                    MapGreyLevels(from, to, got, grey.table);
                sink.Done(got);
                from += got;
                held -= got;
            }
        }
        hr = PutZeros(sink, outStride - static_cast<size_t>(mapEnd));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// The headers of the written file, for a region CheckGreyRegion accepted.
struct GreyFileHeaders {
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
};

// In 64 bits, and HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) for a file of 4 GiB or more
// (CheckGreyRegion keeps a region's file well below).
HRESULT MakeGreyHeaders(LONG width, LONG height, BITMAPINFOHEADER header, GreyFileHeaders* h) {
    const LONG outStride = GreyOutputStride(width);
    BitmapFileSize size{};
    const HRESULT hr = ComputeBitmapFileSize(kGreyPixelOffset, static_cast<uint64_t>(outStride),
                                             height > 0 ? static_cast<uint64_t>(height) : 0, &size);
    if (FAILED(hr))
        return hr;
    // The header describes what is written: a 40-byte info header (readers find the palette
    // at 14 + biSize), one plane, 8 uncompressed bits. Resolution and biClrImportant are the
    // source's.
    header.biSize = kInfoHeaderBytes;
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = BI_RGB;
    header.biWidth = width;
    header.biHeight = -height;  // rows stored top row first
    header.biClrUsed = kPaletteEntries;
    header.biSizeImage = size.imageBytes;
    h->info = header;
    std::memset(&h->file, 0, sizeof(h->file));
    h->file.bfType = 0x4D42;  // "BM"
    h->file.bfSize = size.fileBytes;
    h->file.bfReserved1 = 0;
    h->file.bfReserved2 = 0;
    h->file.bfOffBits = kGreyPixelOffset;
    return S_OK;
}

// What a writer tells of the file it wrote into `out`: its size once whole, after a failure
// the bytes the destination took; a failure before the writing began leaves `byteSize` as it
// was.
void TellWritten(const DestinationWriter& out, HRESULT hr, const GreyFileHeaders& h,
                 ULONG64* byteSize) {
    if (out.Begun())
        *byteSize = SUCCEEDED(hr) ? static_cast<ULONG64>(h.file.bfSize) : out.Written();
}

// The file header, the info header and the identity grey palette.
HRESULT PutGreyHeaders(DestinationWriter& out, const GreyFileHeaders& h) {
    RGBQUAD palette[kPaletteEntries];
    for (DWORD i = 0; i < kPaletteEntries; ++i) {
        const BYTE level = static_cast<BYTE>(i);
        palette[i] = RGBQUAD{level, level, level, 0};
    }
    HRESULT hr = out.Put(&h.file, kFileHeaderBytes);
    if (SUCCEEDED(hr))
        hr = out.Put(&h.info, kInfoHeaderBytes);
    if (SUCCEEDED(hr))
        hr = out.Put(palette, kPaletteBytes);
    return hr;
}

// What both entry points do first: the region checked (`width` and `height` from it), then
// the source's headers read and its tone table built. E_INVALIDARG for a null source or a
// bad region, else as ReadGreySource.
HRESULT PrepareGreySource(IStream* source, LONG brightness, LONG contrast, RECT region, LONG* width,
                          LONG* height, GreySource* grey) {
    if (!source)
        return E_INVALIDARG;
    const HRESULT hr = CheckGreyRegion(region, width, height);
    if (FAILED(hr))
        return hr;
    return ReadGreySource(source, brightness, contrast, *width, *height, grey);
}

// The headers, then the region mapped straight into the writer's blocks. A source that fails
// leaves the writer unfinished, and it gives back the growth.
HRESULT WriteMappedGreyFile(DestinationWriter& out, IStream* source, const GreySource& grey,
                            RECT region, LONG width, LONG height, const GreyFileHeaders& headers) {
    HRESULT hr = out.Begin(headers.file.bfSize);
    if (FAILED(hr))
        return hr;
    hr = PutGreyHeaders(out, headers);
    if (FAILED(hr))
        return hr;
    WriterSink sink(out);
    hr = MapGreyRegion(source, grey, region, width, height, sink);
    if (FAILED(hr))
        return hr;
    return out.Finish();
}

}  // namespace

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
    const int64_t rows = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight)
                                             : static_cast<int64_t>(header.biHeight);
    const int64_t standardStride = (width * 8 + 31) / 32 * 4;
    // Covers the pixel count (width x rows), every output buffer a region of this image can
    // need (at most rows x the standard stride) and the output file's size.
    if (rows * standardStride > kMaxBufferBytes)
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

HRESULT CheckGreyHeader(const BITMAPINFOHEADER& header) {
    return CheckGreyHeader(header, nullptr);
}

HRESULT CheckGreyRegion(RECT region, LONG* width, LONG* height) {
    const int64_t w = static_cast<int64_t>(region.right) - region.left;
    const int64_t h = static_cast<int64_t>(region.bottom) - region.top;
    if (w < 0 || h < 0 || w > INT32_MAX || h > INT32_MAX)
        return E_INVALIDARG;
    const int64_t outStride = (w + 3) & ~int64_t{3};
    if (h * outStride > kMaxBufferBytes)
        return E_INVALIDARG;
    if (width)
        *width = static_cast<LONG>(w);
    if (height)
        *height = static_cast<LONG>(h);
    return S_OK;
}

HRESULT ReadAdjustedGreyPixels(IStream* source, LONG brightness, LONG contrast, RECT region,
                               BYTE** pixels) {
    if (!pixels)
        return E_INVALIDARG;
    *pixels = nullptr;
    LONG width = 0;
    LONG height = 0;
    GreySource grey;
    HRESULT hr = PrepareGreySource(source, brightness, contrast, region, &width, &height, &grey);
    if (FAILED(hr))
        return hr;

    const size_t outStride = static_cast<size_t>(GreyOutputStride(width));
    // Every byte is written by the map, the padding and what lies outside the source as 0.
    HeapBuffer output;
    if (!output.Allocate(static_cast<size_t>(height) * outStride))
        return E_OUTOFMEMORY;
    BufferSink sink(output.get(), outStride, static_cast<size_t>(height));
    hr = MapGreyRegion(source, grey, region, width, height, sink);
    if (FAILED(hr))
        return hr;
    *pixels = output.release();
    return S_OK;
}

BYTE* AdjustGreyPixels(IStream* source, LONG brightness, LONG contrast, RECT region) {
    BYTE* pixels = nullptr;
    ReadAdjustedGreyPixels(source, brightness, contrast, region, &pixels);
    return pixels;
}

HRESULT AdjustGreyBitmap(IStream* source, LONG brightness, LONG contrast, RECT region,
                         const BITMAPINFOHEADER& header, IStream* destination, ULONG64* byteSize) {
    LONG width = 0;
    LONG height = 0;
    GreySource grey;
    HRESULT hr = PrepareGreySource(source, brightness, contrast, region, &width, &height, &grey);
    if (FAILED(hr))
        return hr;
    if (!destination || !byteSize)
        return E_INVALIDARG;

    GreyFileHeaders headers;
    hr = MakeGreyHeaders(width, height, header, &headers);
    if (FAILED(hr))
        return hr;
    DestinationWriter out(destination);
    hr = WriteMappedGreyFile(out, source, grey, region, width, height, headers);
    TellWritten(out, hr, headers, byteSize);
    return hr;
}

HRESULT WriteGreyBitmap(const BYTE* pixels, IStream* destination, RECT region,
                        BITMAPINFOHEADER header, ULONG64* byteSize) {
    if (!destination || !byteSize)
        return E_INVALIDARG;
    LONG width = 0;
    LONG height = 0;
    HRESULT hr = CheckGreyRegion(region, &width, &height);
    if (FAILED(hr))
        return hr;
    const size_t outStride = static_cast<size_t>(GreyOutputStride(width));
    if (!pixels && height > 0 && outStride > 0)
        return E_INVALIDARG;

    GreyFileHeaders headers;
    hr = MakeGreyHeaders(width, height, header, &headers);
    if (FAILED(hr))
        return hr;
    DestinationWriter out(destination);
    hr = out.Begin(headers.file.bfSize);
    if (SUCCEEDED(hr))
        hr = PutGreyHeaders(out, headers);
    for (LONG r = height - 1; SUCCEEDED(hr) && r >= 0; --r)
        hr = out.Put(pixels + static_cast<size_t>(r) * outStride, outStride);
    if (SUCCEEDED(hr))
        hr = out.Finish();
    TellWritten(out, hr, headers, byteSize);
    return hr;
}
