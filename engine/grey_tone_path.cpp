#include "engine/grey_tone_path.h"

#include <cstdint>

#include "engine/destination_writer.h"
#include "engine/grey_row_map.h"

namespace {

HRESULT InvalidData() {
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
}

// Into the application's stream, through the block of the destination writer.
class WriterSink final : public GreySink {
  public:
    explicit WriterSink(DestinationWriter& out) : out_(out) {}
    BYTE* Take(size_t wanted, size_t* got) override {
        const size_t room = out_.Room();
        *got = wanted < room ? wanted : room;
        return out_.Reserve(*got);
    }
    void Done(size_t count) override { out_.Commit(count); }
    HRESULT Result() const override { return out_.Result(); }

  private:
    DestinationWriter& out_;
};

// The region mapped straight into the writer's blocks. A source that fails leaves the writer
// unfinished, and it gives back the growth.
class MappedRows final : public GreyRows {
  public:
    MappedRows(IStream* source, const GreySource& grey) : source_(source), grey_(grey) {}
    HRESULT Put(DestinationWriter& out) override {
        WriterSink sink(out);
        return MapGreyRegion(source_, grey_, sink);
    }

  private:
    IStream* source_;
    const GreySource& grey_;
};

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
    if (rows * standardStride > kGreyMaxBufferBytes)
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

HRESULT AdjustGreyBitmap(IStream* source, LONG brightness, LONG contrast, RECT region,
                         const BITMAPINFOHEADER& header, IStream* destination, ULONG64* byteSize,
                         SourceForm form) {
    GreySource grey;
    const HRESULT hr = PrepareGreySource(source, form, brightness, contrast, region, &grey);
    if (FAILED(hr))
        return hr;
    if (!destination || !byteSize)
        return E_INVALIDARG;

    MappedRows rows(source, grey);
    return WriteGreyFile(destination, grey.width, grey.height, header, rows, byteSize, form);
}
