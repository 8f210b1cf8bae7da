#include "engine/grey_tone_path.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "engine/destination_growth.h"
#include "engine/grey_tone_table.h"

namespace {

constexpr DWORD kPaletteEntries = 256;
constexpr DWORD kFileHeaderBytes = sizeof(BITMAPFILEHEADER);
constexpr DWORD kInfoHeaderBytes = sizeof(BITMAPINFOHEADER);
constexpr DWORD kPaletteBytes = kPaletteEntries * sizeof(RGBQUAD);
constexpr DWORD kGreyPixelOffset = kFileHeaderBytes + kInfoHeaderBytes + kPaletteBytes;  // 1078

// The output buffer's size is a LONG and the written file's size (buffer + 1078) a 32-bit
// value: keeping the buffer at most this large keeps both, and the source's pixel count,
// from overflowing.
constexpr int64_t kMaxBufferBytes = INT32_MAX - static_cast<int64_t>(kGreyPixelOffset);

HRESULT InvalidData() {
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
}

// One zero-filled block of the process heap, given back unless released to the caller.
class HeapBuffer {
  public:
    explicit HeapBuffer(size_t bytes)
        : bytes_(static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes))) {}
    ~HeapBuffer() {
        if (bytes_)
            HeapFree(GetProcessHeap(), 0, bytes_);
    }
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;

    BYTE* get() const { return bytes_; }
    BYTE* release() { return std::exchange(bytes_, nullptr); }

  private:
    BYTE* bytes_;
};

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
    if (!source)
        return E_INVALIDARG;
    LONG width = 0;
    LONG height = 0;
    HRESULT hr = CheckGreyRegion(region, &width, &height);
    if (FAILED(hr))
        return hr;

    BITMAPFILEHEADER fileHeader;
    BITMAPINFOHEADER infoHeader;
    std::memset(&fileHeader, 0, sizeof(fileHeader));
    std::memset(&infoHeader, 0, sizeof(infoHeader));
    // The counts read are not examined: what a short stream does not supply stays 0.
    ULONG read = 0;
    hr = SeekFromStart(source, 0);
    if (FAILED(hr))
        return hr;
    hr = source->Read(&fileHeader, kFileHeaderBytes, &read);
    if (FAILED(hr))
        return hr;
    hr = source->Read(&infoHeader, kInfoHeaderBytes, &read);
    if (FAILED(hr))
        return hr;

    GreySourceLayout layout;
    hr = CheckGreyHeader(infoHeader, &layout);
    if (FAILED(hr))
        return hr;

    // The pixel data is read twice through one small block rather than copied whole beside
    // the source stream: once for the mean, once to map the region.
    const size_t blockBytes =
        layout.sizeImage < kReadBlockBytes ? layout.sizeImage : kReadBlockBytes;
    HeapBuffer block(blockBytes);
    if (!block.get())
        return E_OUTOFMEMORY;

    // The mean covers the whole image, whatever the region.
    uint64_t sum = 0;
    hr = ReadPixelRows(source, fileHeader.bfOffBits, layout, 0, layout.sizeImage, true, block.get(),
                       [&sum](uint64_t, uint64_t, const BYTE* bytes, size_t count) {
                           sum += SumGreyLevels(bytes, count, count, 1);
                       });
    if (FAILED(hr))
        return hr;

    const size_t outStride = static_cast<size_t>(GreyOutputStride(width));
    HeapBuffer output(static_cast<size_t>(height) * outStride);
    if (!output.get())
        return E_OUTOFMEMORY;

    const LONG pixelCount = static_cast<LONG>(layout.width * layout.rows);  // checked to fit
    BYTE table[256];
    BuildToneTable(brightness, contrast, MeanGreyLevel(sum, pixelCount), table);
    // Large regions go through the two-level table; its 128 KiB are not worth building for a
    // small one, nor needed when they cannot be had.
    std::unique_ptr<uint16_t[]> pairs;
    if (width >= kPairTableMinimumWidth &&
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) >= kPairTableMinimumPixels) {
        pairs.reset(new (std::nothrow) uint16_t[kGreyPairEntries]);
        if (pairs)
            BuildGreyPairTable(table, pairs.get());
    }

    // Output row r holds displayed row top + (H - 1 - r), bottom displayed row first, so that
    // the writer (last buffer row first, top-down file) shows the region the right way up;
    // its columns are the source's [left, right), those outside the source left 0.
    BYTE* out = output.get();
    const int64_t left = region.left;
    const int64_t right = left + width;
    // Only the stored rows that the region shows are read: displayed rows [top, top + H)
    // within the image.
    const int64_t rows = layout.rows;
    const int64_t shownFirst = region.top > 0 ? region.top : 0;
    const int64_t shownEnd = static_cast<int64_t>(region.top) + height < rows
                                 ? static_cast<int64_t>(region.top) + height
                                 : rows;
    uint64_t firstByte = 0;
    uint64_t lastByte = 0;
    if (shownFirst < shownEnd) {
        const int64_t storedFirst = layout.topDown ? shownFirst : rows - shownEnd;
        const int64_t storedEnd = layout.topDown ? shownEnd : rows - shownFirst;
        firstByte = static_cast<uint64_t>(storedFirst) * layout.stride;
        lastByte = static_cast<uint64_t>(storedEnd) * layout.stride;
    }
    hr = ReadPixelRows(
        source, fileHeader.bfOffBits, layout, firstByte, lastByte, false, block.get(),
        [&](uint64_t stored, uint64_t column, const BYTE* bytes, size_t count) {
            const int64_t y = layout.topDown ? static_cast<int64_t>(stored)
                                             : static_cast<int64_t>(layout.rows - 1 - stored);
            const int64_t r = static_cast<int64_t>(region.top) + height - 1 - y;
            if (r < 0 || r >= height)
                return;
            const int64_t start = static_cast<int64_t>(column);
            const int64_t first = start > left ? start : left;
            const int64_t end = start + static_cast<int64_t>(count);
            const int64_t last = end < right ? end : right;
            if (first >= last)
                return;
            const BYTE* from = bytes + (first - start);
            BYTE* to = out + static_cast<size_t>(r) * outStride + static_cast<size_t>(first - left);
            const size_t pieceBytes = static_cast<size_t>(last - first);
            if (pairs)
                MapGreyLevelPairs(from, to, pieceBytes, pairs.get(), table);
            else
                MapGreyLevels(from, to, pieceBytes, table);
        });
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

HRESULT WriteGreyBitmap(const BYTE* pixels, IStream* destination, RECT region,
                        BITMAPINFOHEADER header, ULONG64* byteSize) {
    RGBQUAD palette[kPaletteEntries];
    for (DWORD i = 0; i < kPaletteEntries; ++i) {
        const BYTE level = static_cast<BYTE>(i);
        palette[i] = RGBQUAD{level, level, level, 0};
    }
    if (!destination || !byteSize)
        return E_INVALIDARG;
    LONG width = 0;
    LONG height = 0;
    HRESULT hr = CheckGreyRegion(region, &width, &height);
    if (FAILED(hr))
        return hr;
    const LONG outStride = GreyOutputStride(width);
    if (!pixels && height > 0 && outStride > 0)
        return E_INVALIDARG;

    header.biHeight = height;
    header.biWidth = width;
    header.biClrUsed = kPaletteEntries;
    header.biSizeImage = static_cast<DWORD>(height * outStride);  // checked to fit

    BITMAPFILEHEADER fileHeader;
    std::memset(&fileHeader, 0, sizeof(fileHeader));
    fileHeader.bfType = 0x4D42;  // "BM"
    fileHeader.bfSize = header.biSizeImage + kGreyPixelOffset;
    fileHeader.bfReserved1 = 0;
    fileHeader.bfReserved2 = 0;
    fileHeader.bfOffBits = kGreyPixelOffset;
    // Told before anything is written, so it stands also when a write fails.
    *byteSize = static_cast<ULONG64>(fileHeader.bfSize);

    // Grown once to the file's size, so that a destination that reallocates on growth is not
    // copied again for every row; a failed write gives back what the growth added.
    DestinationGrowth growth(destination, fileHeader.bfSize);
    ULONG64 written = 0;
    auto put = [&](const void* bytes, ULONG count) {
        const HRESULT result = destination->Write(bytes, count, nullptr);
        if (SUCCEEDED(result))
            written += count;
        return result;
    };
    hr = SeekFromStart(destination, 0);
    if (SUCCEEDED(hr))
        hr = put(&fileHeader, kFileHeaderBytes);
    header.biHeight = -height;  // rows stored top row first
    if (SUCCEEDED(hr))
        hr = put(&header, kInfoHeaderBytes);
    if (SUCCEEDED(hr))
        hr = put(palette, kPaletteBytes);
    for (LONG r = height - 1; SUCCEEDED(hr) && r >= 0; --r) {
        hr = put(pixels + static_cast<size_t>(r) * static_cast<size_t>(outStride),
                 static_cast<ULONG>(outStride));
    }
    if (FAILED(hr))
        growth.Undo(written);
    return hr;
}
