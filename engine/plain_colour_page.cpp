#include "engine/plain_colour_page.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/bitmap_file_plan.h"
#include "engine/destination_writer.h"
#include "engine/gdiplus_holders.h"
#include "engine/grey_tone_table.h"
#include "engine/region_columns.h"
#include "engine/source_checks.h"
#include "platform/bitmap_format.h"
#include "platform/com_ptr.h"
#include "platform/little_endian.h"
#include "platform/memory_stream.h"

namespace {

using bitmap_format::kFileHeaderBytes;
using bitmap_format::kMasksBytes;
// V4 and V5 info header fields past the first 40 bytes (offsets inside the info header).
constexpr uint32_t kColourSpaceAt = 56;
constexpr uint32_t kProfileDataAt = 112;  // V5 only, with the profile's size after it
// The colour spaces a decoder takes as they are; any other (calibrated, linked or embedded
// profiles) is one that colour management may change pixels for.
constexpr uint32_t kColourSpaceSrgb = 0x73524742;     // 'sRGB'
constexpr uint32_t kColourSpaceWindows = 0x57696E20;  // 'Win '

using little_endian::Read32;
using little_endian::Write32;

// The info headers whose fields the decoder's probe knows.
bool PlainHeader(const BITMAPINFOHEADER& header) {
    return header.biSize == 40 || header.biSize == 108 || header.biSize == 124;
}

// The pixel format and resolution the platform's decoder gives this file: asked of a file of
// one pixel with the same headers, so that whatever the decoder makes of them (an alpha mask,
// the resolution's rounding) is what the page gets, at the cost of a few hundred bytes.
// False when the decoder refuses it or gives a format that does not hold the file's pixels.
// `infoInBuffer` is the info header where the buffer holds it; `infoBytes` counts it and the
// masks that follow it.
bool DecoderAnswer(const BYTE* infoInBuffer, uint64_t infoBytes, const BITMAPINFOHEADER& header,
                   Gdiplus::PixelFormat* format, double* resolution) {
    BYTE probe[kFileHeaderBytes + kMostInfoHeaderBytes + kMasksBytes + 4] = {};
    const uint64_t headersEnd = kFileHeaderBytes + infoBytes;
    const uint64_t probeBytes = headersEnd + 4;
    bitmap_format::StoreFileHeader(bitmap_format::FileHeaderFor(static_cast<DWORD>(probeBytes),
                                                                static_cast<DWORD>(headersEnd)),
                                   probe);
    BYTE* info = probe + kFileHeaderBytes;
    std::memcpy(info, infoInBuffer, static_cast<size_t>(infoBytes));
    Write32(info + 4, 1);                                       // biWidth
    Write32(info + 8, header.biHeight < 0 ? 0xFFFFFFFFu : 1u);  // biHeight, same row order
    Write32(info + 20, 4);                                      // biSizeImage
    Write32(info + 32, 0);                                      // biClrUsed: no palette here
    Write32(info + 36, 0);                                      // biClrImportant
    if (header.biSize == 124) {
        Write32(info + kProfileDataAt, 0);
        Write32(info + kProfileDataAt + 4, 0);
    }

    ComPtr<IStream> stream;
    if (FAILED(CreateMemoryStream(stream.put())))
        return false;
    ULONG written = 0;
    if (FAILED(stream->Write(probe, static_cast<ULONG>(probeBytes), &written)) ||
        written != probeBytes)
        return false;
    BitmapHolder decoded;
    if (FAILED(decoded.Create(stream.get(), TRUE)))
        return false;
    *format = decoded->GetPixelFormat();
    *resolution = decoded->GetHorizontalResolution();
    if (decoded->GetLastStatus() != Gdiplus::Ok)
        return false;
    if (header.biBitCount == 24)
        return *format == PixelFormat24bppRGB;
    return *format == PixelFormat32bppRGB || *format == PixelFormat32bppARGB;
}

}  // namespace

HRESULT FindPlainColourPage(const PageJob& job, PlainColourPage* page) {
    const BITMAPINFOHEADER& header = job.header;
    const SourceView& view = job.view;
    if (!page)
        return E_INVALIDARG;
    if (!job.kind || job.kind->route != KindRoute::kPlainColour || !PlainHeader(header))
        return S_FALSE;

    // The info header and its masks, where the view places them (PlainHeader bounds biSize).
    const uint64_t infoBytes =
        header.biSize +
        (header.biSize == 40 && header.biCompression == BI_BITFIELDS ? kMasksBytes : 0);
    const uint64_t headersEnd = view.infoAt + infoBytes;
    if (view.size < headersEnd)
        return S_FALSE;
    const BYTE* info = view.bytes + view.infoAt;
    if (header.biSize > 40) {
        const uint32_t space = Read32(info + kColourSpaceAt);
        if (space != kColourSpaceSrgb && space != kColourSpaceWindows)
            return S_FALSE;
    }

    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN)
        return S_FALSE;
    const uint64_t width = static_cast<uint64_t>(header.biWidth);
    const uint64_t rows = bitmap_format::RowCount(header.biHeight);  // within the page cap
    const uint64_t stride = bitmap_format::RowBytes(width, header.biBitCount);
    if (stride > static_cast<uint64_t>(INT32_MAX))
        return S_FALSE;
    // Every declared row must be in the buffer, and none may overlap the headers.
    const uint64_t pixelsAt = view.pixelsAt;
    if (pixelsAt < headersEnd || pixelsAt > view.size || stride * rows > view.size - pixelsAt)
        return S_FALSE;

    Gdiplus::PixelFormat format = PixelFormatUndefined;
    double resolution = 0;
    if (!DecoderAnswer(info, infoBytes, header, &format, &resolution))
        return S_FALSE;

    const BYTE* pixels = view.bytes + pixelsAt;
    const bool bottomUp = header.biHeight > 0;
    page->topRow = bottomUp ? pixels + (rows - 1) * stride : pixels;
    page->stride = bottomUp ? -static_cast<INT>(stride) : static_cast<INT>(stride);
    page->width = static_cast<INT>(width);
    page->rows = static_cast<INT>(rows);
    page->format = format;
    page->resolution = resolution;
    return S_OK;
}

namespace {

// out[j] = table[in[j]] for the colour bytes of 32-bit pixels, the fourth byte of each copied:
// `in` starts `phase` bytes (0..3) into a pixel.
void MapColourQuads(const BYTE* in, BYTE* out, size_t count, size_t phase, const BYTE table[256]) {
    size_t j = 0;
    for (; j < count && (phase + j) % 4 != 0; ++j)
        out[j] = (phase + j) % 4 == 3 ? in[j] : table[in[j]];
    for (; count - j >= 4; j += 4) {
        out[j] = table[in[j]];
        out[j + 1] = table[in[j + 1]];
        out[j + 2] = table[in[j + 2]];
        out[j + 3] = in[j + 3];
    }
    for (; j < count; ++j)
        out[j] = (phase + j) % 4 == 3 ? in[j] : table[in[j]];
}

// The region's rows, bottom row first, each of the file's row size: the bytes of its columns
// that the page holds mapped where they lie in the buffer, zeros around them.
class TableRows final : public RowSource {
  public:
    TableRows(const PlainColourPage& page, const BYTE table[256], RECT region, size_t pixelBytes)
        : page_(page), table_(table), region_(region), pixelBytes_(pixelBytes) {}

    HRESULT PutRows(DestinationWriter& out, size_t rowBytes) override {
        const int64_t left = region_.left;
        const int64_t width = static_cast<int64_t>(region_.right) - left;
        const int64_t rows = static_cast<int64_t>(region_.bottom) - region_.top;
        const ColumnSpan columns = ColumnsInside(left, width, page_.width);
        const int64_t mapFirst = columns.first;
        const size_t mappedFirst = static_cast<size_t>(columns.first) * pixelBytes_;
        const size_t mappedEnd = static_cast<size_t>(columns.end) * pixelBytes_;
        // 24 bits: every byte a level, mapped two at a time on a large region.
        if (pixelBytes_ == 3)
            pairs_ = PairTableFor(table_, mappedEnd - mappedFirst, static_cast<uint64_t>(rows));

        for (int64_t r = rows; r-- > 0;) {
            const int64_t y = static_cast<int64_t>(region_.top) + r;
            const BYTE* mapped = nullptr;
            if (y >= 0 && y < page_.rows && mappedFirst < mappedEnd)
                mapped = page_.topRow + y * static_cast<ptrdiff_t>(page_.stride) +
                         (left + mapFirst) * static_cast<int64_t>(pixelBytes_);
            const HRESULT hr = out.PutMade(rowBytes, [&](BYTE* to, size_t at, size_t count) {
                Fill(to, at, count, mapped, mappedFirst, mappedEnd);
            });
            if (FAILED(hr))
                return hr;
        }
        return out.Result();
    }

  private:
    // Bytes [at, at + count) of an output row whose mapped bytes [first, end) come from
    // `mapped` (null: a row outside the page, all zeros).
    void Fill(BYTE* to, size_t at, size_t count, const BYTE* mapped, size_t first,
              size_t end) const {
        const size_t stop = at + count;
        const size_t from = mapped && at > first ? at : first;
        const size_t until = mapped && stop < end ? stop : end;
        if (!mapped || from >= until) {
            std::memset(to, 0, count);
            return;
        }
        std::memset(to, 0, from - at);
        const size_t n = until - from;
        const BYTE* in = mapped + (from - first);
        BYTE* o = to + (from - at);
        if (pixelBytes_ == 4)
            MapColourQuads(in, o, n, (from - first) % 4, table_);
        else if (pairs_)
            MapLevelPairs(in, o, n, pairs_.get(), table_);
        else
            MapLevels(in, o, n, table_);
        std::memset(o + n, 0, stop - until);
    }

    const PlainColourPage& page_;
    const BYTE* table_;
    RECT region_;
    size_t pixelBytes_;
    std::unique_ptr<uint16_t[]> pairs_;
};

}  // namespace

HRESULT MapPlainColourPage(const PlainColourPage& page, const BYTE table[256], const PageJob& job) {
    const size_t pixelBytes = job.header.biBitCount == 32 ? 4 : 3;
    TableRows rows(page, table, job.region, pixelBytes);
    return WriteBitmapRows(OutputPage{job, page.format, page.resolution}, &rows);
}
