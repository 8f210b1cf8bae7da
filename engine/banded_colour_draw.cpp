#include "engine/banded_colour_draw.h"

#include <cstdint>

#include "engine/colour_matrix_draw.h"
#include "engine/colour_route.h"
#include "engine/gdiplus_holders.h"
#include "engine/locked_bitmap_writer.h"

namespace {

// Each band: the page rows the band's rows show, drawn from the source into the band's top
// rows through the matrix. The band bitmap is made once and drawn over again, unless the
// region reaches outside the page: its pixels there are 0, so each band is then a new
// (zero-filled) bitmap, and no earlier band's pixels stay in it.
class MatrixBands final : public BandSource {
  public:
    MatrixBands(Gdiplus::Bitmap* source, const PlainColourPage& page,
                Gdiplus::GpImageAttributes* attributes, RECT region, UINT bandRows)
        : source_(source),
          page_(page),
          attributes_(attributes),
          region_(region),
          bandRows_(bandRows) {
        inside_ = region.left >= 0 && region.top >= 0 && region.right <= page.width &&
                  region.bottom <= page.rows;
    }

    HRESULT DrawBand(LONG firstRow, UINT rows, Gdiplus::Bitmap** band) override {
        *band = nullptr;
        const INT width = static_cast<INT>(static_cast<int64_t>(region_.right) - region_.left);
        if (!band_ || !inside_) {
            const HRESULT hr = band_.Create(width, static_cast<INT>(bandRows_), page_.format);
            if (FAILED(hr))
                return hr;
        }
        // The page's part that lands in the band: its columns in the region, its rows in
        // [top + firstRow, top + firstRow + rows).
        const int64_t top = static_cast<int64_t>(region_.top) + firstRow;
        const int64_t x0 = region_.left > 0 ? region_.left : 0;
        const int64_t x1 = region_.right < page_.width ? region_.right : page_.width;
        const int64_t y0 = top > 0 ? top : 0;
        const int64_t y1 = top + rows < page_.rows ? top + rows : page_.rows;
        if (x0 < x1 && y0 < y1) {
            const HRESULT hr = Draw(x0, y0, x1 - x0, y1 - y0, -region_.left, -top);
            if (FAILED(hr))
                return hr;
        }
        *band = band_.get();
        return S_OK;
    }

  private:
    // Draws the page's rectangle at (x, y) unscaled, moved by (dx, dy): where the whole page,
    // drawn with the region's top-left pixel at (0, 0), puts it, less the band's first row.
    HRESULT Draw(int64_t x, int64_t y, int64_t w, int64_t h, int64_t dx, int64_t dy) {
        const MatrixDraw draw = {source_,
                                 band_.get(),
                                 static_cast<INT>(x),
                                 static_cast<INT>(y),
                                 static_cast<INT>(w),
                                 static_cast<INT>(h),
                                 dx,
                                 dy};
        return DrawThroughColourMatrix(draw, attributes_, nullptr);
    }

    Gdiplus::Bitmap* source_;
    const PlainColourPage& page_;
    Gdiplus::GpImageAttributes* attributes_;
    RECT region_;
    UINT bandRows_;
    bool inside_ = false;
    BitmapHolder band_;
};

}  // namespace

HRESULT DrawPlainPageInBands(const PlainColourPage& page, const Gdiplus::ColorMatrix& matrix,
                             uint32_t bandsPerPage, IStream* destination,
                             const BITMAPINFOHEADER& header, RECT region, ULONG64* byteSize) {
    const int64_t rows = static_cast<int64_t>(region.bottom) - region.top;
    if (rows <= 0 || rows > INT32_MAX || static_cast<int64_t>(region.right) - region.left <= 0)
        return E_INVALIDARG;

    ImageAttributesHolder attributes;
    HRESULT hr = MakeColourMatrixAttributes(matrix, &attributes);
    if (FAILED(hr))
        return hr;

    // The buffer is only read: drawing from a bitmap never writes its pixels.
    BitmapHolder source;
    hr = source.Create(page.width, page.rows, page.stride, page.format,
                       const_cast<BYTE*>(page.topRow));
    if (FAILED(hr))
        return hr;

    const UINT bandRows = BandRowsFor(static_cast<uint32_t>(rows), bandsPerPage);
    MatrixBands bands(source.get(), page, attributes.get(), region, bandRows);
    return WriteBandedBitmap(destination, header, region, page.format, page.resolution, bandRows,
                             &bands, byteSize);
}
