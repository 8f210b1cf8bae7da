/*
 * Seeks, then reads once, and takes anything less than the full count as an error.
 */
#include "engine/source_bytes.h"

#include "platform/stream_size.h"

HRESULT ReadSourceAt(IStream* source, ULONG64 offset, void* bytes, ULONG count,
                     RefusalNote* refusal) {
    HRESULT hr = SeekTo(source, offset);
    if (FAILED(hr))
        return hr;
    ULONG read = 0;
    hr = source->Read(bytes, count, &read);
    if (FAILED(hr))
        return hr;
    // Read can succeed with fewer bytes, so the count decides: 10 of 14 is refused.
    if (read == count)
        return S_OK;
    return RefuseInvalidData(refusal, refusal_check::kHeaderCutShort);
}
