// The size of a stream as its Stat tells it, for code that holds a stream it did not make.
#pragma once

#include <cstring>

#include "platform/com_api.h"

// Stat's HRESULT, with `*size` the stream's size on success and 0 otherwise. The name is not
// asked for; one handed out anyway is freed here, since it is the caller's to free.
inline HRESULT StatStreamSize(IStream* stream, ULONG64* size) {
    STATSTG stat;
    std::memset(&stat, 0, sizeof(stat));
    const HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (stat.pwcsName)
        CoTaskMemFree(stat.pwcsName);
    *size = SUCCEEDED(hr) ? stat.cbSize.QuadPart : 0;
    return hr;
}
