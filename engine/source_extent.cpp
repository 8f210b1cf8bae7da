#include "engine/source_extent.h"

#include <cstdint>

#include "engine/page_limits.h"
#include "platform/bitmap_format.h"
#include "platform/stream_size.h"

namespace {

// What a grey page may lack beyond half of what arrived: a file cut short by a few rows or
// the padding of its last one still comes out, with the missing pixels 0.
constexpr ULONG64 kGreyShortfallBytes = 1024;

}  // namespace

ULONG64 AllowedShortfall(const BITMAPINFOHEADER& header, ULONG64 arrived) {
    // Written at the standard stride, a grey page then stays below 1.5 times what arrived plus
    // its headers and this margin, and so every output below 3 x its input + 4 KiB (the
    // decoder's pages widen 16 bits to 32 at most, which the full data leaves at 2 x).
    if (header.biBitCount == 8)
        return arrived / 2 + kGreyShortfallBytes;
    // Decoders leave pixels they were not given as whatever memory held, or refuse the file
    // on one platform and not on another: the whole declared data must be there.
    return 0;
}

HRESULT CheckSourceExtent(IStream* source, const SourceView& view, const BITMAPINFOHEADER& header,
                          RefusalNote* refusal) {
    if (!source)
        return E_INVALIDARG;
    // The page cap comes first: a header may declare gigabytes in a few bytes, and nothing is
    // allocated, reserved or decoded on its word.
    const int64_t width = header.biWidth;
    const uint64_t columns = static_cast<uint64_t>(width < 0 ? -width : width);
    if (columns * bitmap_format::RowCount(header.biHeight) > kMaxPagePixels)
        return RefuseInvalidData(refusal, refusal_check::kPageCap);

    ULONG64 end = 0;
    const HRESULT hr = SeekToEnd(source, &end);
    if (FAILED(hr))
        return hr;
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
