#include "engine/source_extent.h"

#include <cstdint>

#include "engine/page_limits.h"
#include "platform/stream_size.h"

namespace {

// What a grey page may lack beyond half of what arrived: a file cut short by a few rows or
// the padding of its last one still comes out, with the missing pixels 0.
constexpr ULONG64 kGreyShortfallBytes = 1024;

HRESULT InvalidData() {
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
}

uint64_t RowCount(LONG height) {
    return height < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(height))
                      : static_cast<uint64_t>(height);
}

}  // namespace

ULONG64 DeclaredPixelBytes(const BITMAPINFOHEADER& header) {
    if (header.biWidth <= 0)
        return 0;
    const uint64_t width = static_cast<uint64_t>(header.biWidth);
    // Below 2^31 x 2^16 bits: no overflow.
    const uint64_t stride = (width * header.biBitCount + 31) / 32 * 4;
    // Below 2^47 x 2^31.
    return stride * RowCount(header.biHeight);
}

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

HRESULT CheckSourceExtent(IStream* source, const SourceView& view, const BITMAPINFOHEADER& header) {
    if (!source)
        return E_INVALIDARG;
    // The page cap comes first: a header may declare gigabytes in a few bytes, and nothing is
    // allocated, reserved or decoded on its word.
    const int64_t width = header.biWidth;
    const uint64_t columns = static_cast<uint64_t>(width < 0 ? -width : width);
    if (columns * RowCount(header.biHeight) > kMaxPagePixels)
        return InvalidData();

    ULONG64 end = 0;
    const HRESULT hr = SeekToEnd(source, &end);
    if (FAILED(hr))
        return hr;
    const ULONG64 offBits = view.pixelsAt;

    const ULONG64 declared = DeclaredPixelBytes(header);
    const ULONG64 arrived = end > offBits ? end - offBits : 0;
    // Pixels said to start at or past the end go to no decoder: not every memory stream
    // bounds a read past its end. The grey path reads such a page as zeros, within its margin.
    if (arrived == 0 && header.biBitCount != 8)
        return InvalidData();
    if (declared > arrived && declared - arrived > AllowedShortfall(header, arrived))
        return InvalidData();
    return S_OK;
}
