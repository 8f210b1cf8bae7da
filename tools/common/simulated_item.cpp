// simulated::Item (see simulated_item.h).
#include "tools/common/simulated_item.h"

#include <new>

namespace simulated {

// A refused allocation gives a holder with null inside, because of the nothrow new, so callers
// have to test it. attach takes over the reference the object is created with; adding another here
// would leave the item alive after its holder is gone.
ComPtr<Item> Item::Create() {
    return ComPtr<Item>::attach(new (std::nothrow) Item());
}

HRESULT Item::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // IUnknown is answered with the IWiaItem2 pointer, whichever interface was asked. The item has
    // two interface bases, each with an IUnknown part of its own, and COM compares objects by that
    // one pointer.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWiaItem2)) {
        *ppv = static_cast<IWiaItem2*>(this);
    } else if (IsEqualIID(riid, IID_IWiaPropertyStorage)) {
        *ppv = static_cast<IWiaPropertyStorage*>(this);
    } else {
        // The caller's pointer is already null here, and no reference has been counted.
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

// Every unsupported method comes through here with its own name. The name is unused in this class,
// but the method is virtual, so a derived item can tell which call arrived and answer it
// differently.
HRESULT Item::Unanswered(const char*) {
    return E_NOTIMPL;
}

// ---- IWiaItem2 --------------------------------------------------------------------------

HRESULT Item::CreateChildItem(LONG, LONG, BSTR, IWiaItem2**) {
    return Unanswered("CreateChildItem");
}
HRESULT Item::DeleteItem(LONG) {
    return Unanswered("DeleteItem");
}
HRESULT Item::EnumChildItems(const GUID*, IEnumWiaItem2**) {
    return Unanswered("EnumChildItems");
}

// Neither the flags nor the name is looked at: any name, even an unknown one, finds this item.
HRESULT Item::FindItemByName(LONG, BSTR, IWiaItem2** ppIWiaItem2) {
    if (!ppIWiaItem2)
        return E_INVALIDARG;
    // The caller receives a counted reference and has to release it.
    AddRef();
    *ppIWiaItem2 = this;
    return S_OK;
}

// Before SetCategory is called this still answers S_OK, with a zeroed GUID.
HRESULT Item::GetItemCategory(GUID* pItemCategoryGUID) {
    if (!pItemCategoryGUID)
        return E_INVALIDARG;
    *pItemCategoryGUID = category_;
    return S_OK;
}

HRESULT Item::GetItemType(LONG*) {
    return Unanswered("GetItemType");
}
HRESULT Item::DeviceDlg(LONG, HWND, BSTR, BSTR, LONG*, BSTR**, IWiaItem2**) {
    return Unanswered("DeviceDlg");
}
HRESULT Item::DeviceCommand(LONG, const GUID*, IWiaItem2**) {
    return Unanswered("DeviceCommand");
}
HRESULT Item::EnumDeviceCapabilities(LONG, IEnumWIA_DEV_CAPS**) {
    return Unanswered("EnumDeviceCapabilities");
}
HRESULT Item::CheckExtension(LONG, BSTR, REFIID, BOOL*) {
    return Unanswered("CheckExtension");
}
HRESULT Item::GetExtension(LONG, BSTR, REFIID, void**) {
    return Unanswered("GetExtension");
}
HRESULT Item::GetParentItem(IWiaItem2**) {
    return Unanswered("GetParentItem");
}
HRESULT Item::GetRootItem(IWiaItem2**) {
    return Unanswered("GetRootItem");
}
HRESULT Item::GetPreviewComponent(LONG, IWiaPreview**) {
    return Unanswered("GetPreviewComponent");
}
HRESULT Item::EnumRegisterEventInfo(LONG, const GUID*, IEnumWIA_DEV_CAPS**) {
    return Unanswered("EnumRegisterEventInfo");
}
HRESULT Item::Diagnostic(ULONG, BYTE*) {
    return Unanswered("Diagnostic");
}

// ---- IWiaPropertyStorage ----------------------------------------------------------------

HRESULT Item::ReadMultiple(ULONG cpspec, const PROPSPEC rgpspec[], PROPVARIANT rgpropvar[]) {
    // The fill keeps a reference to properties_, not a copy. It is a temporary of this call, so
    // the table outlives it.
    return AnswerReadMultiple(cpspec, rgpspec, rgpropvar, FillFrom(properties_));
}

HRESULT Item::WriteMultiple(ULONG, const PROPSPEC[], const PROPVARIANT[], PROPID) {
    return Unanswered("WriteMultiple");
}
HRESULT Item::DeleteMultiple(ULONG, const PROPSPEC[]) {
    return Unanswered("DeleteMultiple");
}
HRESULT Item::ReadPropertyNames(ULONG, const PROPID[], LPOLESTR[]) {
    return Unanswered("ReadPropertyNames");
}
HRESULT Item::WritePropertyNames(ULONG, const PROPID[], const LPOLESTR[]) {
    return Unanswered("WritePropertyNames");
}
HRESULT Item::DeletePropertyNames(ULONG, const PROPID[]) {
    return Unanswered("DeletePropertyNames");
}
HRESULT Item::Commit(DWORD) {
    return Unanswered("Commit");
}
HRESULT Item::Revert() {
    return Unanswered("Revert");
}
HRESULT Item::Enum(IEnumSTATPROPSTG**) {
    return Unanswered("Enum");
}
HRESULT Item::SetTimes(const FILETIME*, const FILETIME*, const FILETIME*) {
    return Unanswered("SetTimes");
}
HRESULT Item::SetClass(REFCLSID) {
    return Unanswered("SetClass");
}
HRESULT Item::Stat(STATPROPSETSTG*) {
    return Unanswered("Stat");
}
HRESULT Item::GetPropertyAttributes(ULONG, PROPSPEC[], ULONG[], PROPVARIANT[]) {
    return Unanswered("GetPropertyAttributes");
}
// Counts distinct property ids: setting the same id twice, even with another kind of value, counts
// once.
HRESULT Item::GetCount(ULONG* pulNumProps) {
    if (!pulNumProps)
        return E_INVALIDARG;
    *pulNumProps = static_cast<ULONG>(properties_.Count());
    return S_OK;
}
HRESULT Item::GetPropertyStream(GUID*, IStream**) {
    return Unanswered("GetPropertyStream");
}
HRESULT Item::SetPropertyStream(GUID*, IStream*) {
    return Unanswered("SetPropertyStream");
}

}  // namespace simulated
