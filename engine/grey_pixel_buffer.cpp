/*
 * Maps a region of a grey image into one heap buffer and, as a separate step, writes such a buffer
 * out as a bitmap file. The buffer holds the file's last row first, so BufferSink turns the rows
 * over on the way in and PutBufferRows turns them back on the way out. Both halves work out the
 * row stride from the region, so a buffer must be written with a region of the size it was read
 * with.
 */
#include "engine/grey_pixel_buffer.h"

#include "engine/destination_writer.h"
#include "engine/grey_row_map.h"
#include "engine/heap_buffer.h"

namespace {

// Into a buffer of H rows of D bytes that holds the file's rows last first (row H - 1 - i of
// the buffer is row i of the file), as AdjustGreyPixels returns it.
class BufferSink final : public GreySink {
  public:
    BufferSink(BYTE* buffer, size_t stride, size_t rows)
        : buffer_(buffer), stride_(stride), rows_(rows) {}
    // Grants at most the rest of the current row, because the file's next row lies at a lower
    // address. With a stride of 8 and 5 bytes done, a request for 10 gets 3, and the call after
    // those are done starts the next row.
    BYTE* Take(size_t wanted, size_t* got) override {
        if (column_ == stride_) {
            ++row_;
            column_ = 0;
        }
        const size_t room = stride_ - column_;
        *got = wanted < room ? wanted : room;
        return buffer_ + (rows_ - 1 - row_) * stride_ + column_;
    }
    // Only this moves the position: a Take with no Done after it is given the same place again.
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
HRESULT PutBufferRows(DestinationWriter& out, const BYTE* pixels, LONG height, size_t outStride) {
    // Signed, so that the count down ends at -1; a height of 0 puts nothing.
    for (LONG r = height - 1; r >= 0; --r) {
        const HRESULT hr = out.Put(pixels + static_cast<size_t>(r) * outStride, outStride);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Finish is reached only when the headers and all rows went out; an earlier failure leaves the
// writer unfinished.
HRESULT WriteBufferedGreyFile(DestinationWriter& out, const BYTE* pixels, LONG height,
                              size_t outStride, const GreyFileHeaders& headers) {
    HRESULT hr = BeginGreyFile(out, headers);
    if (FAILED(hr))
        return hr;
    hr = PutBufferRows(out, pixels, height, outStride);
    if (FAILED(hr))
        return hr;
    return out.Finish();
}

}  // namespace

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
    // The HRESULT is dropped: `pixels` stays null on failure.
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
    // Null pixels pass only for an empty region, which has no bytes to read.
    if (!pixels && height > 0 && outStride > 0)
        return E_INVALIDARG;

    GreyFileHeaders headers;
    hr = MakeGreyHeaders(width, height, header, &headers);
    if (FAILED(hr))
        return hr;
    DestinationWriter out(destination);
    hr = WriteBufferedGreyFile(out, pixels, height, outStride, headers);
    TellFileSize(out, hr, headers.size.fileBytes, byteSize);
    return hr;
}
