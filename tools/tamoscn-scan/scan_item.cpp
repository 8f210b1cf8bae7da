/*
 * Answers the scanner item's COM calls from values the tool sets beforehand. The setters fill
 * properties_, ReadMultiple answers from it, and GetItemCategory returns the separately kept
 * category_. QueryInterface and FindItemByName both hand out this same object with one more
 * reference, which the receiver gives back through Release. The remaining methods return E_NOTIMPL
 * and touch neither the item's state nor their output parameters.
 */
#include "tools/tamoscn-scan/scan_item.h"

void ScanItem::SetLong(PROPID id, LONG value) {
    properties_.SetLong(id, value);
}
void ScanItem::SetGuid(PROPID id, const GUID& value) {
    properties_.SetGuid(id, value);
}
void ScanItem::SetString(PROPID id, const std::wstring& value) {
    properties_.SetString(id, value);
}

HRESULT STDMETHODCALLTYPE ScanItem::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Both bases derive from IUnknown, so the cast has to pick one. Going through IWiaItem2 every
    // time yields a single IUnknown address, which COM clients compare to tell whether two
    // pointers mean the same object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWiaItem2))
        *ppv = static_cast<IWiaItem2*>(this);
    else if (IsEqualIID(riid, IID_IWiaPropertyStorage))
        *ppv = static_cast<IWiaPropertyStorage*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}
ULONG STDMETHODCALLTYPE ScanItem::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
}
// The tool owns the object on its stack: the count only tells what others still hold.
ULONG STDMETHODCALLTYPE ScanItem::Release() {
    return static_cast<ULONG>(InterlockedDecrement(&refs_));
}

// The name is ignored, so any name, even a null one, finds this item. A first call takes the count
// from 1 to 2, and the caller's Release brings it back to 1.
HRESULT STDMETHODCALLTYPE ScanItem::FindItemByName(LONG, BSTR, IWiaItem2** item) {
    if (!item)
        return E_POINTER;
    *item = this;
    AddRef();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE ScanItem::GetItemCategory(GUID* category) {
    if (!category)
        return E_POINTER;
    *category = category_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ScanItem::ReadMultiple(ULONG count, const PROPSPEC requests[],
                                                 PROPVARIANT values[]) {
    // The lookup is built from properties_ on each call, so a value set between two reads shows in
    // the second.
    return simulated::AnswerReadMultiple(count, requests, values, simulated::FillFrom(properties_));
}

HRESULT STDMETHODCALLTYPE ScanItem::CreateChildItem(LONG, LONG, BSTR, IWiaItem2**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::DeleteItem(LONG) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::EnumChildItems(const GUID*, IEnumWiaItem2**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::GetItemType(LONG*) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::DeviceDlg(LONG, HWND, BSTR, BSTR, LONG*, BSTR**, IWiaItem2**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::DeviceCommand(LONG, const GUID*, IWiaItem2**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::EnumDeviceCapabilities(LONG, IEnumWIA_DEV_CAPS**) {
    return E_NOTIMPL;
}
// The BOOL is not written, so a caller must look at the HRESULT before reading it.
HRESULT STDMETHODCALLTYPE ScanItem::CheckExtension(LONG, BSTR, REFIID, BOOL*) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::GetExtension(LONG, BSTR, REFIID, void**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::GetParentItem(IWiaItem2**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::GetRootItem(IWiaItem2**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::GetPreviewComponent(LONG, IWiaPreview**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::EnumRegisterEventInfo(LONG, const GUID*, IEnumWIA_DEV_CAPS**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::Diagnostic(ULONG, BYTE*) {
    return E_NOTIMPL;
}
// Clients cannot change the item: within this class, properties_ is altered only by the three
// setters.
HRESULT STDMETHODCALLTYPE ScanItem::WriteMultiple(ULONG, const PROPSPEC[], const PROPVARIANT[],
                                                  PROPID) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::DeleteMultiple(ULONG, const PROPSPEC[]) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::ReadPropertyNames(ULONG, const PROPID[], LPOLESTR[]) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::WritePropertyNames(ULONG, const PROPID[], const LPOLESTR[]) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::DeletePropertyNames(ULONG, const PROPID[]) {
    return E_NOTIMPL;
}
// WriteMultiple stores nothing, so there is no pending change that Commit or Revert could act on.
HRESULT STDMETHODCALLTYPE ScanItem::Commit(DWORD) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::Revert() {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::Enum(IEnumSTATPROPSTG**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::SetTimes(const FILETIME*, const FILETIME*, const FILETIME*) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::SetClass(REFCLSID) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::Stat(STATPROPSETSTG*) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::GetPropertyAttributes(ULONG, PROPSPEC[], ULONG[],
                                                          PROPVARIANT[]) {
    return E_NOTIMPL;
}
// With Enum failing as well, a client cannot discover which properties exist and has to ask
// ReadMultiple for ids it already knows.
HRESULT STDMETHODCALLTYPE ScanItem::GetCount(ULONG*) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::GetPropertyStream(GUID*, IStream**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE ScanItem::SetPropertyStream(GUID*, IStream*) {
    return E_NOTIMPL;
}
