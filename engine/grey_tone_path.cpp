#include "engine/grey_tone_path.h"

#include <cstdint>
#include <cstring>
#include <utility>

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

// Maps the region out of the source buffer into `out`, bottom displayed row first, so that
// the writer (last buffer row first, top-down file) shows the region the right way up.
void MapRegion(const BYTE* source, const GreySourceLayout& layout, RECT region, LONG width,
               LONG height, BYTE* out, const BYTE table[256]) {
    const size_t outStride = static_cast<size_t>(GreyOutputStride(width));
    const int64_t rows = layout.rows;
    const int64_t left = region.left;
    // Columns of the region that lie inside the source: j in [first, last).
    const int64_t first = left < 0 ? -left : 0;
    const int64_t sourceEnd = static_cast<int64_t>(layout.width) - left;
    const int64_t last = sourceEnd < width ? sourceEnd : width;
    if (first >= last)
        return;
    for (LONG r = 0; r < height; ++r) {
        const int64_t y = static_cast<int64_t>(region.top) + (height - 1 - r);  // displayed
        if (y < 0 || y >= rows)
            continue;
        const int64_t stored = layout.topDown ? y : rows - 1 - y;
        const BYTE* in = source + static_cast<size_t>(stored) * layout.stride +
                         static_cast<size_t>(left + first);
        MapGreyLevels(in, out + static_cast<size_t>(r) * outStride + static_cast<size_t>(first),
                      static_cast<size_t>(last - first), table);
    }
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

    HeapBuffer sourcePixels(layout.sizeImage);
    if (!sourcePixels.get())
        return E_OUTOFMEMORY;
    hr = SeekFromStart(source, static_cast<ULONG64>(fileHeader.bfOffBits));
    if (FAILED(hr))
        return hr;
    hr = source->Read(sourcePixels.get(), layout.sizeImage, &read);
    if (FAILED(hr))
        return hr;

    const size_t outBytes =
        static_cast<size_t>(height) * static_cast<size_t>(GreyOutputStride(width));
    HeapBuffer output(outBytes);
    if (!output.get())
        return E_OUTOFMEMORY;

    // The mean covers the whole image, whatever the region.
    const uint64_t sum =
        SumGreyLevels(sourcePixels.get(), layout.stride, layout.width, layout.rows);
    const LONG pixelCount = static_cast<LONG>(layout.width * layout.rows);  // checked to fit
    BYTE table[256];
    BuildToneTable(brightness, contrast, MeanGreyLevel(sum, pixelCount), table);

    MapRegion(sourcePixels.get(), layout, region, width, height, output.get(), table);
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

    hr = SeekFromStart(destination, 0);
    if (FAILED(hr))
        return hr;
    hr = destination->Write(&fileHeader, kFileHeaderBytes, nullptr);
    if (FAILED(hr))
        return hr;
    header.biHeight = -height;  // rows stored top row first
    hr = destination->Write(&header, kInfoHeaderBytes, nullptr);
    if (FAILED(hr))
        return hr;
    hr = destination->Write(palette, kPaletteBytes, nullptr);
    if (FAILED(hr))
        return hr;
    for (LONG r = height - 1; r >= 0; --r) {
        hr = destination->Write(pixels + static_cast<size_t>(r) * static_cast<size_t>(outStride),
                                static_cast<ULONG>(outStride), nullptr);
        if (FAILED(hr))
            return hr;
    }
    return hr;
}
