#include "tests/engine/grey_pixel_buffer.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/destination_writer.h"
#include "engine/grey_row_map.h"
#include "engine/heap_buffer.h"
#include "engine/source_checks.h"
#include "platform/bitmap_format.h"
#include "platform/com_ptr.h"
#include "platform/memory_stream.h"
#include "platform/stream_size.h"

namespace {

// The whole of `stream`, from its start: a failing seek or read's HRESULT.
HRESULT ReadWholeStream(IStream* stream, std::vector<uint8_t>* bytes) {
    ULONG64 end = 0;
    HRESULT hr = SeekToEnd(stream, &end);
    if (SUCCEEDED(hr))
        hr = SeekTo(stream, 0);
    if (FAILED(hr))
        return hr;
    bytes->resize(static_cast<size_t>(end));
    ULONG read = 0;
    hr = end ? stream->Read(bytes->data(), static_cast<ULONG>(end), &read) : S_OK;
    bytes->resize(read);
    return hr;
}

// The rows of the buffer, last first: the file's top row first.
class BufferedRows final : public RowSource {
  public:
    BufferedRows(const BYTE* pixels, LONG height, size_t stride)
        : pixels_(pixels), height_(height), stride_(stride) {}
    HRESULT PutRows(DestinationWriter& out, size_t) override {
        for (LONG r = height_ - 1; r >= 0; --r) {
            const HRESULT hr = out.Put(pixels_ + static_cast<size_t>(r) * stride_, stride_);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

  private:
    const BYTE* pixels_;
    LONG height_;
    size_t stride_;
};

}  // namespace

HRESULT ReadAdjustedGreyPixels(IStream* source, LONG brightness, LONG contrast, RECT region,
                               BYTE** pixels) {
    if (!pixels)
        return E_INVALIDARG;
    *pixels = nullptr;
    PageJob page;
    page.adjustment = Adjustment{brightness, contrast};
    page.region = region;
    // The entry's checks, in its order after the region's: the headers read, the 8-bit header;
    // the page's bytes read once, as the entry gets them.
    LONG regionWidth = 0;
    LONG regionHeight = 0;
    HRESULT hr = source ? CheckGreyRegion(region, &regionWidth, &regionHeight) : E_INVALIDARG;
    std::vector<uint8_t> bytes;
    if (SUCCEEDED(hr))
        hr = ReadWholeStream(source, &bytes);
    if (SUCCEEDED(hr))
        hr = ReadSourceView(bytes.data(), bytes.size(), SourceForm::kBitmapFile, &page.header,
                            &page.view);
    if (SUCCEEDED(hr))
        hr = CheckGreyHeader(page.header, &page.greyLayout);
    if (FAILED(hr))
        return hr;
    GreySource grey;
    hr = PrepareGreySource(page, &grey);
    if (FAILED(hr))
        return hr;

    const size_t outStride = static_cast<size_t>(bitmap_format::RowBytes(grey.width, 8));
    const size_t height = static_cast<size_t>(grey.height);
    // Every byte is written by the map, the padding and what lies outside the source as 0.
    HeapBuffer output;
    if (!output.Allocate(height * outStride))
        return E_OUTOFMEMORY;
    if (height * outStride == 0) {
        *pixels = output.release();
        return S_OK;
    }
    // The map's rows, the file's order, through a writer into a memory stream; then laid out in
    // the buffer last first (row H - 1 - i of the buffer is row i of the file).
    ComPtr<IStream> mapped;
    hr = CreateMemoryStream(mapped.put());
    if (FAILED(hr))
        return hr;
    {
        DestinationWriter out(mapped.get());
        hr = out.Begin(height * outStride);
        if (SUCCEEDED(hr))
            hr = MapGreyRegion(grey, out);
        if (SUCCEEDED(hr))
            hr = out.Finish();
        if (FAILED(hr))
            return hr;
    }
    const BYTE* rows = nullptr;
    uint64_t rowsBytes = 0;
    hr = MemoryStreamBytes(mapped.get(), &rows, &rowsBytes);
    if (FAILED(hr) || rowsBytes != height * outStride)
        return FAILED(hr) ? hr : E_UNEXPECTED;
    for (size_t r = 0; r < height; ++r)
        std::memcpy(output.get() + (height - 1 - r) * outStride, rows + r * outStride, outStride);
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
    if (!destination || !byteSize)
        return E_INVALIDARG;
    LONG width = 0;
    LONG height = 0;
    HRESULT hr = CheckGreyRegion(region, &width, &height);
    if (FAILED(hr))
        return hr;
    const size_t outStride = static_cast<size_t>(bitmap_format::RowBytes(width, 8));
    if (!pixels && height > 0 && outStride > 0)
        return E_INVALIDARG;

    BufferedRows rows(pixels, height, outStride);
    return WriteGreyFile(destination, width, height, header, rows, byteSize,
                         SourceForm::kBitmapFile);
}
