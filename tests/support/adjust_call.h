// The engine's answer read as the code and size most engine tests check: the answer's code
// (S_OK, the refusal's, the failure's), and its size (the file's, or the bytes that reached the
// destination before a failure) for every answer but a refusal, which tells none, so that a
// test's sentinel stays. Tests of the outcome itself read the PageAnswer.
#pragma once

#include "engine/adjust_bitmap_stream.h"
#include "engine/page_answer.h"
#include "platform/com_api.h"

inline HRESULT AdjustBitmapStreamCode(IStream* source, IStream* destination,
                                      const Adjustment& adjustment, ULONG64* byteSize) {
    const PageAnswer answer = AdjustBitmapStream(source, destination, adjustment);
    if (byteSize && !answer.IsRefused())
        *byteSize = answer.sizeTold;
    return answer.code;
}
