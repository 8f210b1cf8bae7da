#include "engine/adjust_bitmap_page.h"

#include <cstdint>

#include "engine/colour_matrix_path.h"
#include "engine/grey_row_map.h"
#include "engine/page_job.h"
#include "engine/source_checks.h"
#include "platform/bitmap_format.h"

namespace {

// The checks, then the path; a check that refuses notes it in `refusal`.
HRESULT AdjustChecked(const BYTE* bytes, size_t size, SourceForm form, IStream* destination,
                      const Adjustment& adjustment, RefusalNote* refusal, ULONG64* byteSize) {
    // Headers cut short describe no image.
    BITMAPINFOHEADER header;
    SourceView view;
    HRESULT hr = ReadSourceView(bytes, size, form, &header, &view, refusal);
    if (FAILED(hr))
        return hr;

    // Only a source of a kind the engine adjusts, whose declared page is within the cap and
    // has arrived, goes further: nothing is decoded, allocated or written before.
    const PageKind* kind = nullptr;
    hr = CheckSourceKind(view, header, refusal, &kind);
    if (FAILED(hr))
        return hr;

    // Every 8-bit image is grey, whatever its palette. Its header is checked before anything
    // is allocated, so that a malformed one is told as such.
    const bool grey = kind->route == KindRoute::kGreyTable;
    GreySourceLayout greyLayout{};
    if (grey) {
        hr = CheckGreyHeader(header, &greyLayout);
        if (FAILED(hr))  // a check of the header alone: every answer but S_OK refuses
            return Refuse(refusal, refusal_check::kGreyHeader, hr);
    }
    hr = CheckSourceExtent(view, header, refusal);
    if (FAILED(hr))
        return hr;
    RECT region;
    hr = ComputeRegion(header, adjustment.crop, &region);
    if (FAILED(hr))
        return hr;
    const PageJob page{view,       destination, adjustment, header, kind,
                       greyLayout, region,      byteSize,   refusal};

    // Mapped and written block by block: no page-sized buffer beside the source and the
    // destination.
    return grey ? AdjustGreyBitmap(page) : AdjustColourBitmap(page);
}

// A refusal is the note of the check whose code ended the page; any other unsuccessful
// HRESULT is a failure, with the bytes that reached the destination.
PageAnswer AnswerFor(HRESULT hr, const RefusalNote& refusal, ULONG64 told) {
    if (SUCCEEDED(hr))
        return PageAnswer::Adjusted(told);
    if (refusal.Noted() && refusal.Code() == hr)
        return PageAnswer::Refused(refusal.Check(), hr);
    return PageAnswer::Failed(hr, told);
}

}  // namespace

HRESULT ComputeRegion(const BITMAPINFOHEADER& header, const Crop& crop, RECT* region) {
    if (!region)
        return E_INVALIDARG;
    // The magnitude of INT32_MIN is 2^31: work in 64 bits and refuse what does not fit.
    const int64_t imageWidth = header.biWidth;
    const int64_t imageRows = static_cast<int64_t>(bitmap_format::RowCount(header.biHeight));
    int64_t left = 0;
    int64_t top = 0;
    int64_t width = imageWidth;
    int64_t height = imageRows;
    if (!crop.IsWholePage()) {
        if (crop.width < 0 || crop.height < 0)
            return E_INVALIDARG;
        left = crop.left;
        top = crop.top;
        width = crop.width < imageWidth ? crop.width : imageWidth;
        height = crop.height < imageRows ? crop.height : imageRows;
    }
    const int64_t right = left + width;
    const int64_t bottom = top + height;
    if (!FitsLong(right) || !FitsLong(bottom))
        return E_INVALIDARG;
    region->left = static_cast<LONG>(left);
    region->top = static_cast<LONG>(top);
    region->right = static_cast<LONG>(right);
    region->bottom = static_cast<LONG>(bottom);
    return S_OK;
}

PageAnswer AdjustBitmapPage(const BYTE* page, size_t size, SourceForm form, IStream* destination,
                            const Adjustment& adjustment) {
    RefusalNote refusal;
    ULONG64 told = 0;  // only the writers set it, once the writing has begun
    const HRESULT hr = AdjustChecked(page, size, form, destination, adjustment, &refusal, &told);
    return AnswerFor(hr, refusal, told);
}
