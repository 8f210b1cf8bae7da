// What the engine did with one page: adjusted it, refused it, or failed. Only a named check
// that runs before the destination is touched refuses; every other unsuccessful HRESULT (a
// stream call, an allocation, a platform call after the decode) is a failure, whatever its
// value, since an HRESULT cannot tell who produced it.
#pragma once

#include "platform/com_api.h"

struct PageAnswer {
    enum class Outcome { kAdjusted, kRefused, kFailed };

    Outcome outcome = Outcome::kFailed;
    HRESULT code = E_FAIL;        // S_OK when adjusted; the refusal's code; the failure's HRESULT
    const char* check = nullptr;  // refused: the check that refused, in words (static text)
    ULONG64 sizeTold = 0;         // adjusted: the file's size; failed: the bytes that reached
                                  // the destination (0 when nothing did)

    static PageAnswer Adjusted(ULONG64 size) { return {Outcome::kAdjusted, S_OK, nullptr, size}; }
    static PageAnswer Refused(const char* why, HRESULT refusal) {
        return {Outcome::kRefused, refusal, why, 0};
    }
    static PageAnswer Failed(HRESULT hr, ULONG64 reached) {
        return {Outcome::kFailed, hr, nullptr, reached};
    }

    bool IsAdjusted() const { return outcome == Outcome::kAdjusted; }
    bool IsRefused() const { return outcome == Outcome::kRefused; }
    bool IsFailed() const { return outcome == Outcome::kFailed; }
};
