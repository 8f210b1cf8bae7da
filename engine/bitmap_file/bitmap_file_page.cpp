#include "engine/bitmap_file/bitmap_file_page.h"

#include <cstdint>

#include "engine/colour_matrix_path.h"
#include "engine/grey_row_map.h"
#include "engine/page_job.h"
#include "platform/bitmap_format.h"
#include "platform/little_endian.h"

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

PageAnswer AdjustBitmapFilePage(const BYTE* file, size_t size, IStream* destination,
                                const Adjustment& adjustment) {
    return AdjustBitmapPage(file, size, SourceForm::kBitmapFile, destination, adjustment);
}

bool LooksLikeBitmapFile(const BYTE* head, size_t size) {
    return size >= 2 && head[0] == 'B' && head[1] == 'M';
}

uint64_t DeclaredBytesFrom(uint64_t start, int32_t width, int32_t height, unsigned bits) {
    if (width <= 0 || height == 0)
        return 0;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 0;
    const uint64_t rows = bitmap_format::RowCount(height);
    // A page over the cap is refused by the engine: its buffer need hold no more than the
    // largest page's file.
    if (static_cast<uint64_t>(width) * rows > kMaxPagePixels)
        return kMaxPageFileBytes;
    const uint64_t stride = bitmap_format::RowBytes(static_cast<uint64_t>(width), bits);
    if (start > kMaxPageFileBytes || rows * stride > kMaxPageFileBytes - start)
        return kMaxPageFileBytes;
    return start + rows * stride;
}

ULONG64 DeclaredPageFileBytes(const BYTE* header) {
    using little_endian::Read16;
    using little_endian::Read32;
    if (!LooksLikeBitmapFile(header, kPageHeaderBytes))
        return 0;
    const uint64_t offBits = Read32(header + 10);
    const uint64_t infoSize = Read32(header + 14);
    if (infoSize < 40)
        return 0;
    const uint64_t start = offBits > 14 + infoSize ? offBits : 14 + infoSize;
    return DeclaredBytesFrom(start, static_cast<int32_t>(Read32(header + 18)),
                             static_cast<int32_t>(Read32(header + 22)), Read16(header + 28));
}
