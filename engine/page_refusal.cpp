/*
 * Turns the Win32 unsupported-type error into the HRESULT for decoder refusals.
 */
#include "engine/page_refusal.h"

HRESULT DecoderRefusal() {
    return HRESULT_FROM_WIN32(ERROR_UNSUPPORTED_TYPE);
}
