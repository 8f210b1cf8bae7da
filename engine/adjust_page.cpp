#include "engine/adjust_page.h"

#include <cstdint>

#include "engine/heap_buffer.h"
#include "engine/page_refusal.h"
#include "platform/memory_stream.h"
#include "platform/stream_size.h"

namespace {

// The most one Read is asked for.
constexpr ULONG kReadStep = 1u << 30;

// The whole of `page` from its start into `*copy`, `*size` the bytes it gave.
HRESULT ReadWholePage(IStream* page, ULONG64 limit, HeapBuffer* copy, size_t* size,
                      RefusalNote* refusal) {
    ULONG64 end = 0;
    HRESULT hr = SeekToEnd(page, &end);
    if (FAILED(hr))
        return hr;
    if (end > limit)
        return RefuseInvalidData(refusal, refusal_check::kPageCap);
    hr = SeekTo(page, 0);
    if (FAILED(hr))
        return hr;
    *size = 0;
    if (end == 0)
        return S_OK;
    if (!copy->Allocate(static_cast<size_t>(end)))
        return E_OUTOFMEMORY;
    while (*size < end) {
        const ULONG64 left = end - *size;
        const ULONG want = left < kReadStep ? static_cast<ULONG>(left) : kReadStep;
        ULONG read = 0;
        hr = page->Read(copy->get() + *size, want, &read);
        if (FAILED(hr))
            return hr;
        *size += read < want ? read : want;
        if (read < want)
            break;  // the stream ended early: its page is what it gave
    }
    return S_OK;
}

// Whether `stream` holds its bytes in memory at `bytes` (a clone of the page's stream shares
// its block).
bool HoldsBytesAt(IStream* stream, const BYTE* bytes) {
    const BYTE* held = nullptr;
    uint64_t size = 0;
    return stream && SUCCEEDED(MemoryStreamBytes(stream, &held, &size)) && held == bytes;
}

}  // namespace

PageAnswer AdjustPage(const PageForm& form, IStream* page, IStream* destination,
                      const Adjustment& adjustment) {
    if (!page)
        return PageAnswer::Failed(E_INVALIDARG, 0);
    const BYTE* bytes = nullptr;
    uint64_t inPlace = 0;
    // A destination over the same bytes moves and grows them as it is written: the page is then
    // read into a block of its own.
    if (SUCCEEDED(MemoryStreamBytes(page, &bytes, &inPlace)) && !HoldsBytesAt(destination, bytes))
        return form.adjust(bytes, static_cast<size_t>(inPlace), destination, adjustment);

    RefusalNote refusal;
    HeapBuffer copy;
    size_t size = 0;
    const HRESULT hr = ReadWholePage(page, form.buffer.limit, &copy, &size, &refusal);
    if (refusal.Noted())
        return PageAnswer::Refused(refusal.Check(), refusal.Code());
    if (FAILED(hr))
        return PageAnswer::Failed(hr, 0);
    return form.adjust(copy.get(), size, destination, adjustment);
}
