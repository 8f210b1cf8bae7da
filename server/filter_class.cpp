#include "server/filter_class.h"

#include "filter/image_filter.h"
#include "filter/module_count.h"
#include "platform/com_ptr.h"

CFilterClass& FilterClassInstance() {
    static CFilterClass factory;
    return factory;
}

HRESULT STDMETHODCALLTYPE CFilterClass::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    IClassFactory* self = this;
    *ppv = self;
    self->AddRef();
    return S_OK;
}

// The factory lives as long as the module: its references only keep the module loaded.
ULONG STDMETHODCALLTYPE CFilterClass::AddRef() {
    InterlockedIncrement(&g_moduleRefCount);
    return 2;
}

ULONG STDMETHODCALLTYPE CFilterClass::Release() {
    InterlockedDecrement(&g_moduleRefCount);
    return 1;
}

HRESULT STDMETHODCALLTYPE CFilterClass::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;

    // The creator's reference keeps the object alive through the query; the holder gives it
    // back, which destroys the object when the query failed and else leaves the caller's.
    const ComPtr<ImageFilter> filter = ImageFilter::Create();
    if (!filter)
        return E_OUTOFMEMORY;
    return filter->QueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CFilterClass::LockServer(BOOL lock) {
    if (lock)
        InterlockedIncrement(&g_moduleRefCount);
    else
        InterlockedDecrement(&g_moduleRefCount);
    return S_OK;
}
