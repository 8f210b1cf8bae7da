#include "engine/source_checks.h"

#include <cstdint>
#include <cstring>

#include "engine/page_limits.h"
#include "engine/page_refusal.h"
#include "platform/bitmap_format.h"
#include "platform/little_endian.h"

namespace {

using bitmap_format::kFileHeaderBytes;
using bitmap_format::kInfoHeaderBytes;
using bitmap_format::kMasks32;
using bitmap_format::kMasks555;
using bitmap_format::kMasks565;
using bitmap_format::kMasksAfterInfo;
using bitmap_format::kMasksBytes;

// 1, 8 and 24 bits: BI_RGB only. Run-length data never reaches a decoder: decoders leave the
// pixels that its codes skip as whatever memory held (process memory, or an earlier user's
// image, in the output), and a few bytes of codes can declare a page of gigabytes. BI_JPEG,
// BI_PNG and unknown compressions are nothing these paths adjust; 24-bit bit fields are no
// layout a scanner delivers.
// 16 bits: 5-5-5 as BI_RGB; 5-5-5 and 5-6-5 bit fields. Other 16-bit masks: one decoder loads
// some of them as 32-bit pixels whose colours are not decoded by the masks, another refuses them.
// 32 bits: only blue-green-red in whole bytes (what scanners deliver). Some decoders place
// other orders right, others refuse them, and one reads outside a bottom-up x-b-g-r file and
// takes the process down: one verdict for every platform, and no decoder is handed a file it
// faults on. An alpha mask is not examined: decoders ignore it.
// 2 bits: one decoder refuses them (as out of memory), another turns them into 32 bits.
// 4 bits, plain or run-length: drawn into the 16-colour halftone palette of a 4-bit
// destination on one platform (a quantised, wrong picture), black on another, and written at
// 24 bits it would be an output six times its input. Any other count is no bitmap depth.
const PageKind kKinds[] = {
    {1, BI_RGB, {}, KindRoute::kRewritten},
    {8, BI_RGB, {}, KindRoute::kGreyTable},
    {16, BI_RGB, kMasks555, KindRoute::kDecoder},
    {16, BI_BITFIELDS, kMasks555, KindRoute::kDecoder},
    {16, BI_BITFIELDS, kMasks565, KindRoute::kDecoder},
    {24, BI_RGB, {}, KindRoute::kPlainColour},
    {32, BI_RGB, kMasks32, KindRoute::kPlainColour},
    {32, BI_BITFIELDS, kMasks32, KindRoute::kPlainColour},
};

}  // namespace

const PageKind* FindPageKind(WORD bits, DWORD compression, const bitmap_format::Masks& masks) {
    for (const PageKind& kind : kKinds)
        if (kind.bits == bits && kind.compression == compression &&
            (compression != BI_BITFIELDS || kind.masks == masks))
            return &kind;
    return nullptr;
}

bool HasBitFieldKind(WORD bits) {
    for (const PageKind& kind : kKinds)
        if (kind.bits == bits && kind.compression == BI_BITFIELDS)
            return true;
    return false;
}

// The grey path's source check (source_checks.h).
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
    const int64_t rows = static_cast<int64_t>(bitmap_format::RowCount(header.biHeight));
    const int64_t standardStride = static_cast<int64_t>(bitmap_format::RowBytes(width, 8));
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

uint64_t PaletteEntries(const BITMAPINFOHEADER& header) {
    if (header.biClrUsed == 0 && header.biBitCount >= 1 && header.biBitCount <= 8)
        return uint64_t{1} << header.biBitCount;
    return header.biClrUsed;
}

uint64_t DibPaletteOffset(const BITMAPINFOHEADER& header) {
    const uint64_t masks =
        header.biSize == sizeof(BITMAPINFOHEADER) && header.biCompression == BI_BITFIELDS
            ? kMasksBytes
            : 0;
    return uint64_t{header.biSize} + masks;
}

uint64_t DibPixelOffset(const BITMAPINFOHEADER& header) {
    return DibPaletteOffset(header) + PaletteEntries(header) * sizeof(RGBQUAD);
}

namespace {

// Whether `count` bytes at `offset` lie inside the page; a header cut short (refused) if not.
HRESULT CheckHeld(const SourceView& view, uint64_t offset, uint64_t count, RefusalNote* refusal) {
    return offset <= view.size && count <= view.size - offset
               ? S_OK
               : RefuseInvalidData(refusal, refusal_check::kHeaderCutShort);
}

HRESULT NotAdjustable(RefusalNote* refusal, const char* check) {
    return Refuse(refusal, check, HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT));
}

}  // namespace

HRESULT ReadSourceView(const BYTE* page, size_t size, SourceForm form, BITMAPINFOHEADER* header,
                       SourceView* view, RefusalNote* refusal) {
    if ((!page && size != 0) || !header || !view)
        return E_INVALIDARG;
    std::memset(header, 0, sizeof(*header));
    *view = SourceView{form, page, size, form == SourceForm::kBitmapFile ? kFileHeaderBytes : 0, 0};
    HRESULT hr = CheckHeld(*view, view->infoAt, kInfoHeaderBytes, refusal);
    if (FAILED(hr))
        return hr;
    *header = bitmap_format::ReadInfoHeader(page + view->infoAt);
    if (form == SourceForm::kBitmapFile) {
        view->pixelsAt = bitmap_format::ReadFileHeader(page).bfOffBits;
        return S_OK;
    }
    if (header->biSize < kLeastInfoHeaderBytes || header->biSize > kMostInfoHeaderBytes)
        return RefuseInvalidData(refusal, refusal_check::kNoDibHeader);
    const uint64_t pixelsAt = DibPixelOffset(*header);
    // The file holding the DIB states the offset in 32 bits, after its own header.
    if (pixelsAt + kFileHeaderBytes > UINT32_MAX)
        return RefuseInvalidData(refusal, refusal_check::kFileTooLarge);
    view->pixelsAt = static_cast<DWORD>(pixelsAt);
    return S_OK;
}

HRESULT CheckSourceKind(const SourceView& view, const BITMAPINFOHEADER& header,
                        RefusalNote* refusal, const PageKind** kind) {
    using little_endian::Read16;
    using little_endian::Read32;
    // The platform's decoder chooses its codec from the bytes' own signature: without this, a
    // TIFF, JPEG or PNG would run another codec inside the service, and the bytes at the
    // place of the info header would set the size of what is drawn. A DIB reaches a decoder
    // only behind a file header of the engine's own (CreateDecoderInput).
    if (view.form == SourceForm::kBitmapFile) {
        const HRESULT hr = CheckHeld(view, 0, sizeof(WORD), refusal);
        if (FAILED(hr))
            return hr;
        if (Read16(view.bytes) != kBitmapFileType)
            return RefuseInvalidData(refusal, refusal_check::kNoBitmapFile);
    }
    // The kind's row (the table above says why each kind is taken or not); masks are read only
    // for a bit count that has bit-field kinds.
    const DWORD compression = header.biCompression;
    bitmap_format::Masks masks{};
    if (compression == BI_BITFIELDS) {
        if (!HasBitFieldKind(header.biBitCount))
            return NotAdjustable(refusal, refusal_check::kKindNotAdjusted);
        const uint64_t at = view.infoAt + kMasksAfterInfo;
        const HRESULT hr = CheckHeld(view, at, kMasksBytes, refusal);
        if (FAILED(hr))
            return hr;
        const BYTE* fields = view.bytes + at;
        masks = {Read32(fields), Read32(fields + 4), Read32(fields + 8)};
    }
    const PageKind* found = FindPageKind(header.biBitCount, compression, masks);
    if (!found)
        return NotAdjustable(refusal, compression == BI_BITFIELDS
                                          ? refusal_check::kMasksNotAdjusted
                                          : refusal_check::kKindNotAdjusted);
    if (kind)
        *kind = found;
    return S_OK;
}

ULONG64 AllowedShortfall(const BITMAPINFOHEADER& header, ULONG64 arrived) {
    // What a grey page may lack beyond half of what arrived: a file cut short by a few rows or
    // the padding of its last one still comes out, with the missing pixels 0. Written at the
    // standard stride, a grey page then stays below 1.5 times what arrived plus its headers and
    // this margin, and so every output below 3 x its input + 4 KiB (the decoder's pages widen
    // 16 bits to 32 at most, which the full data leaves at 2 x).
    constexpr ULONG64 kGreyShortfallBytes = 1024;
    if (header.biBitCount == 8)
        return arrived / 2 + kGreyShortfallBytes;
    // Decoders leave pixels they were not given as whatever memory held, or refuse the file
    // on one platform and not on another: the whole declared data must be there.
    return 0;
}

HRESULT CheckSourceExtent(const SourceView& view, const BITMAPINFOHEADER& header,
                          RefusalNote* refusal) {
    // The page cap comes first: a header may declare gigabytes in a few bytes, and nothing is
    // allocated, reserved or decoded on its word.
    const int64_t width = header.biWidth;
    const uint64_t columns = static_cast<uint64_t>(width < 0 ? -width : width);
    if (columns * bitmap_format::RowCount(header.biHeight) > kMaxPagePixels)
        return RefuseInvalidData(refusal, refusal_check::kPageCap);

    const ULONG64 end = view.size;
    const ULONG64 offBits = view.pixelsAt;

    // Below 2^47 x 2^31: no overflow.
    const ULONG64 declared = bitmap_format::DeclaredPixelBytes(header);
    const ULONG64 arrived = end > offBits ? end - offBits : 0;
    // Pixels said to start at or past the end go to no decoder: not every memory stream
    // bounds a read past its end. The grey path reads such a page as zeros, within its margin.
    if (arrived == 0 && header.biBitCount != 8)
        return RefuseInvalidData(refusal, refusal_check::kPixelsMissing);
    if (declared > arrived && declared - arrived > AllowedShortfall(header, arrived))
        return RefuseInvalidData(refusal, refusal_check::kPixelsMissing);
    return S_OK;
}
