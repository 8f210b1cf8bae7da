// Where an IStream::Seek lands, worked out once for every stream of our own.
#pragma once

#include "platform/com_api.h"

// The origin picks the base (0, `current` or `end`) and `move` is added to it. Returns S_OK
// with `*position` set; STG_E_INVALIDFUNCTION for an unknown origin or a position before the
// start; `beyondLimit` for a position past `limit`. Nothing overflows, INT64_MIN included,
// and `*position` is left alone on failure.
inline HRESULT SeekTarget(DWORD origin, LONGLONG move, ULONG64 current, ULONG64 end, ULONG64 limit,
                          HRESULT beyondLimit, ULONG64* position) {
    ULONG64 base = 0;
    switch (origin) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            base = current;
            break;
        case STREAM_SEEK_END:
            base = end;
            break;
        default:
            return STG_E_INVALIDFUNCTION;
    }
    if (move < 0) {
        // -(move + 1) + 1 is the magnitude, also for the most negative value.
        const ULONG64 back = static_cast<ULONG64>(-(move + 1)) + 1;
        if (back > base)
            return STG_E_INVALIDFUNCTION;
        *position = base - back;
        return S_OK;
    }
    const ULONG64 forward = static_cast<ULONG64>(move);
    if (forward > 0 && (base > limit || forward > limit - base))
        return beyondLimit;
    *position = base + forward;
    return S_OK;
}
