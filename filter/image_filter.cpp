// ImageFilter: creation, interfaces, reference counting and initialisation.
#include "filter/image_filter.h"

#include <new>
#include <utility>

#include "filter/item_category.h"
#include "filter/module_count.h"
#include "platform/trace.h"

ComPtr<ImageFilter> ImageFilter::Create(const PageFormList& forms) {
    return ComPtr<ImageFilter>::attach(new (std::nothrow) ImageFilter(forms));
}

HRESULT ImageFilter::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_INVALIDARG;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWiaImageFilter)) {
        *ppv = static_cast<IWiaImageFilter*>(this);
    } else if (IsEqualIID(riid, IID_IWiaTransferCallback)) {
        *ppv = static_cast<IWiaTransferCallback*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT ImageFilter::InitializeFilter(IWiaItem2* item, IWiaTransferCallback* callback) {
    // A new acquisition starts adjusting again, whatever becomes of this call.
    adjustingStopped_ = false;
    if (!item || !callback)
        return E_INVALIDARG;

    GUID category = {};
    const HRESULT hr = item->GetItemCategory(&category);
    if (FAILED(hr))
        return TraceFailure(TraceStep::PropertyRead, hr);
    if (!IsImageCategory(category))
        return TraceNotFiltered(L"no image item (a finished file, a folder or the root)",
                                E_NOTIMPL);

    // Both new references are taken before either old one goes: the new item or callback may
    // be the one already held.
    ComPtr<IWiaItem2> newItem = ComPtr<IWiaItem2>::copy(item);
    ComPtr<IWiaTransferCallback> newCallback = ComPtr<IWiaTransferCallback>::copy(callback);
    item_ = std::move(newItem);
    appCallback_ = std::move(newCallback);
    return hr;
}

HRESULT ImageFilter::SetNewCallback(IWiaTransferCallback* callback) {
    if (!callback)
        return E_INVALIDARG;
    appCallback_ =
        ComPtr<IWiaTransferCallback>::copy(callback);  // new reference, then the old goes
    return S_OK;
}

HRESULT ImageFilter::ApplyProperties(IWiaPropertyStorage* storage) {
    return storage ? S_OK : E_INVALIDARG;
}
