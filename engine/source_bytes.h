// Reading a source's header fields where they stand, for the checks that run before either
// path decodes anything.
#pragma once

#include "engine/page_refusal.h"
#include "platform/com_api.h"

// Exactly `count` bytes at `offset`: one seek from the start, then one read.
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) when the stream ends first; a failing seek or read's
// own HRESULT.
// The short read is noted in `refusal` (a header cut short), when given.
HRESULT ReadSourceAt(IStream* source, ULONG64 offset, void* bytes, ULONG count,
                     RefusalNote* refusal = nullptr);
