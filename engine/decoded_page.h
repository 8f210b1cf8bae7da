// What the engine checks of a bitmap that the platform's decoder gave back.
#pragma once

#include "engine/page_refusal.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"
#include "platform/gdiplus_api.h"

// The decoded bitmap must be the page the header declares: the checks made before decoding
// hold for that page only, and the region was worked out from it. S_OK with `*width` and
// `*height` the bitmap's; a failing size query's mapped Status; otherwise
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA), noted in `refusal` when given (a failing size query
// is no refusal).
HRESULT CheckDecodedSize(Gdiplus::Bitmap* decoded, const BITMAPINFOHEADER& header, UINT* width,
                         UINT* height, RefusalNote* refusal = nullptr);
