// What a step of the TIFF form answers: go on, a refusal by a named check (nothing has reached
// the destination yet), or a failure (an allocation the heap refused).
#pragma once

#include "engine/page_answer.h"
#include "platform/com_api.h"

struct TiffVerdict {
    const char* check = nullptr;  // refused: the check, in words (static text)
    HRESULT code = S_OK;

    bool Ok() const { return code == S_OK; }
    static TiffVerdict Go() { return {}; }
    // A file the engine does not read: corrupt, truncated, lying.
    static TiffVerdict Corrupt(const char* why) {
        return {why, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)};
    }
    // A kind of file or page the engine does not adjust.
    static TiffVerdict Kind(const char* why) {
        return {why, HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT)};
    }
    static TiffVerdict OutOfMemory() { return {nullptr, E_OUTOFMEMORY}; }

    // Before the destination is touched: a refusal, or a failure that reached nothing.
    PageAnswer Answer() const {
        return check ? PageAnswer::Refused(check, code) : PageAnswer::Failed(code, 0);
    }
};
