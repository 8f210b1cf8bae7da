/*
 * Compares the size GDI+ reports for a decoded bitmap with the one its header declares, stopping
 * at the first query that fails.
 */
#include "engine/decoded_page.h"

#include <cstdint>

#include "engine/gdiplus_holders.h"
#include "engine/gdiplus_status.h"
#include "platform/bitmap_format.h"

HRESULT CheckDecodedSize(Gdiplus::Bitmap* decoded, const BITMAPINFOHEADER& header, UINT* width,
                         UINT* height, RefusalNote* refusal) {
    using namespace Gdiplus::DllExports;
    HRESULT hr = GdiplusStatusToHresult(GdipGetImageWidth(NativeImage(decoded), width));
    if (FAILED(hr))
        return hr;
    hr = GdiplusStatusToHresult(GdipGetImageHeight(NativeImage(decoded), height));
    if (FAILED(hr))
        return hr;
    // Widened to 64 bits so that a negative biWidth stays negative; as unsigned, -1 would equal a
    // width of 4294967295.
    if (static_cast<int64_t>(*width) != header.biWidth ||
        *height != bitmap_format::RowCount(header.biHeight))
        return RefuseInvalidData(refusal, refusal_check::kDecodedSize);
    return S_OK;
}
