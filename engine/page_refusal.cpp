#include "engine/page_refusal.h"

HRESULT DecoderRefusal() {
    return HRESULT_FROM_WIN32(ERROR_UNSUPPORTED_TYPE);
}

bool IsPageRefusal(HRESULT verdict) {
    return verdict == HRESULT_FROM_WIN32(ERROR_INVALID_DATA) ||
           verdict == HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT) ||
           verdict == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) || verdict == DecoderRefusal();
}
