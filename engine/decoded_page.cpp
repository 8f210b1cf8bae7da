#include "engine/decoded_page.h"

#include <cstdint>

#include "engine/gdiplus_holders.h"
#include "engine/gdiplus_status.h"

HRESULT CheckDecodedSize(Gdiplus::Bitmap* decoded, const BITMAPINFOHEADER& header, UINT* width,
                         UINT* height, RefusalNote* refusal) {
    using namespace Gdiplus::DllExports;
    HRESULT hr = GdiplusStatusToHresult(GdipGetImageWidth(NativeImage(decoded), width));
    if (FAILED(hr))
        return hr;
    hr = GdiplusStatusToHresult(GdipGetImageHeight(NativeImage(decoded), height));
    if (FAILED(hr))
        return hr;
    const int64_t rows = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight)
                                             : static_cast<int64_t>(header.biHeight);
    if (static_cast<int64_t>(*width) != header.biWidth || static_cast<int64_t>(*height) != rows)
        return Refuse(refusal, refusal_check::kDecodedSize, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    return S_OK;
}
