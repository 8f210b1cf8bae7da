// What one step of the PNG form gives: go on, a refusal by a named check (the page is not one
// the form adjusts; nothing written), or a failure of the work itself (memory, the stream).
#pragma once

#include "engine/page_answer.h"
#include "platform/com_api.h"

struct PngStep {
    const char* refusal = nullptr;  // the check that refused, or null
    HRESULT code = S_OK;            // S_OK, the refusal's code or the failure's HRESULT

    static PngStep Go() { return {}; }
    static PngStep Refuse(const char* why, HRESULT code = HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) {
        return {why, code};
    }
    static PngStep Fail(HRESULT hr) { return {nullptr, hr}; }

    bool Goes() const { return refusal == nullptr && SUCCEEDED(code); }
    // The page's answer for a step that did not go, nothing written yet.
    PageAnswer Answer() const {
        return refusal ? PageAnswer::Refused(refusal, code) : PageAnswer::Failed(code, 0);
    }
};
