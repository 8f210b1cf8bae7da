#include "tests/engine/grey_pixel_buffer.h"

#include "engine/destination_writer.h"
#include "engine/grey_row_map.h"
#include "engine/heap_buffer.h"
#include "engine/source_view.h"

namespace {

// Into a buffer of H rows of D bytes that holds the file's rows last first (row H - 1 - i of
// the buffer is row i of the file), as AdjustGreyPixels returns it.
class BufferSink final : public GreySink {
  public:
    BufferSink(BYTE* buffer, size_t stride, size_t rows)
        : buffer_(buffer), stride_(stride), rows_(rows) {}
    BYTE* Take(size_t wanted, size_t* got) override {
        if (column_ == stride_) {
            ++row_;
            column_ = 0;
        }
        const size_t room = stride_ - column_;
        *got = wanted < room ? wanted : room;
        return buffer_ + (rows_ - 1 - row_) * stride_ + column_;
    }
    void Done(size_t count) override { column_ += count; }
    HRESULT Result() const override { return S_OK; }

  private:
    BYTE* buffer_;
    size_t stride_;
    size_t rows_;
    size_t row_ = 0;
    size_t column_ = 0;
};

// The rows of the buffer, last first: the file's top row first.
class BufferedRows final : public GreyRows {
  public:
    BufferedRows(const BYTE* pixels, LONG height, size_t stride)
        : pixels_(pixels), height_(height), stride_(stride) {}
    HRESULT Put(DestinationWriter& out) override {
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
    page.source = source;
    page.adjustment = Adjustment{brightness, contrast};
    page.region = region;
    // The entry's checks, in its order after the region's: the headers read, the 8-bit header.
    LONG regionWidth = 0;
    LONG regionHeight = 0;
    HRESULT hr = source ? CheckGreyRegion(region, &regionWidth, &regionHeight) : E_INVALIDARG;
    if (SUCCEEDED(hr))
        hr = ReadSourceView(source, SourceForm::kBitmapFile, &page.header, &page.view);
    if (SUCCEEDED(hr))
        hr = CheckGreyHeader(page.header, &page.greyLayout);
    if (FAILED(hr))
        return hr;
    GreySource grey;
    hr = PrepareGreySource(page, &grey);
    if (FAILED(hr))
        return hr;

    const size_t outStride = static_cast<size_t>(GreyOutputStride(grey.width));
    const size_t height = static_cast<size_t>(grey.height);
    // Every byte is written by the map, the padding and what lies outside the source as 0.
    HeapBuffer output;
    if (!output.Allocate(height * outStride))
        return E_OUTOFMEMORY;
    BufferSink sink(output.get(), outStride, height);
    hr = MapGreyRegion(source, grey, sink);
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

    BufferedRows rows(pixels, height, outStride);
    return WriteGreyFile(destination, width, height, header, rows, byteSize,
                         SourceForm::kBitmapFile);
}
