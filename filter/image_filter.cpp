// ImageFilter: creation, interfaces, reference counting and initialisation.
#include "filter/image_filter.h"

#include <new>

#include "filter/module_count.h"

namespace {

// Gives back a held reference, if any, and clears the field.
template <class T>
void ReleaseField(T*& field) {
    if (T* held = field) {
        field = nullptr;
        held->Release();
    }
}

bool RefusedCategory(const GUID& category) {
    return IsEqualGUID(category, WIA_CATEGORY_FINISHED_FILE) ||
           IsEqualGUID(category, WIA_CATEGORY_FOLDER) || IsEqualGUID(category, WIA_CATEGORY_ROOT);
}

}  // namespace

ImageFilter* ImageFilter::Create() {
    return new (std::nothrow) ImageFilter();
}

ImageFilter::~ImageFilter() {
    ReleaseField(filterStream_);
    ReleaseField(item_);
    ReleaseField(appCallback_);
}

void ImageFilter::DropFilterStream() {
    ReleaseField(filterStream_);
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

ULONG ImageFilter::AddRef() {
    if (refCount_ == 0)
        InterlockedIncrement(&g_moduleRefCount);
    return static_cast<ULONG>(InterlockedIncrement(&refCount_));
}

ULONG ImageFilter::Release() {
    const LONG count = InterlockedDecrement(&refCount_);
    if (count == 0) {
        delete this;
        InterlockedDecrement(&g_moduleRefCount);
    }
    return static_cast<ULONG>(count);
}

HRESULT ImageFilter::InitializeFilter(IWiaItem2* item, IWiaTransferCallback* callback) {
    // A new acquisition starts adjusting again, whatever becomes of this call.
    stopFiltering_ = 0;
    if (!item || !callback)
        return E_INVALIDARG;

    GUID category = {};
    const HRESULT hr = item->GetItemCategory(&category);
    if (FAILED(hr))
        return hr;
    if (RefusedCategory(category))
        return E_NOTIMPL;

    // AddRef before the releases: the new item or callback may be the one already held.
    item->AddRef();
    callback->AddRef();
    ReleaseField(item_);
    ReleaseField(appCallback_);
    item_ = item;
    appCallback_ = callback;
    return hr;
}

HRESULT ImageFilter::SetNewCallback(IWiaTransferCallback* callback) {
    if (!callback)
        return E_INVALIDARG;
    callback->AddRef();
    ReleaseField(appCallback_);
    appCallback_ = callback;
    return S_OK;
}

HRESULT ImageFilter::ApplyProperties(IWiaPropertyStorage* storage) {
    return storage ? S_OK : E_INVALIDARG;
}
