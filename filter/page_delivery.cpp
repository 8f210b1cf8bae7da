#include "filter/page_delivery.h"

#include "platform/trace.h"

HRESULT DeliverAnswer(const PageAnswer& answer, const DeliveryWords& words, AsWrittenCopy& copy,
                      ULONG64* delivered) {
    *delivered = answer.IsRefused() ? 0 : answer.sizeTold;
    if (answer.IsAdjusted()) {
        TraceImage(words.adjusted, answer.sizeTold);
        return S_OK;
    }
    if (answer.IsFailed()) {
        // The engine refused memory: the page is not lost for it, it goes as the driver gave it.
        const HRESULT over = copy.CopyOverFailure(answer, delivered);
        if (over == S_FALSE) {
            *delivered = answer.sizeTold;
            return TraceFailure(TraceStep::Adjustment, FAILED(answer.code) ? answer.code : E_FAIL);
        }
        const HRESULT hr = TraceFailure(TraceStep::CopyToApplication, over);
        if (SUCCEEDED(hr))
            TraceUnadjusted(L"the engine was refused memory", answer.code, *delivered);
        return hr;
    }
    // Every refusal comes before the destination is touched: the page goes where it begins.
    const HRESULT hr = TraceFailure(TraceStep::CopyToApplication, copy.Copy(delivered));
    if (SUCCEEDED(hr))
        TraceRefused(words.refused, answer.check, answer.code, *delivered);
    return hr;
}
