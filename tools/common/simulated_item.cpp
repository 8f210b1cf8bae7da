// simulated::Item (see simulated_item.h).
#include "tools/common/simulated_item.h"

#include <cstring>
#include <new>
#include <utility>

namespace simulated {

const GUID kScanCategory = {0x7E57CA7E, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

ComPtr<Item> Item::Create() {
    return ComPtr<Item>::attach(new (std::nothrow) Item());
}

void Item::SetLong(PROPID id, LONG value) {
    oddities_.erase(id);
    properties_.SetLong(id, value);
}

void Item::SetGuid(PROPID id, const GUID& value) {
    oddities_.erase(id);
    properties_.SetGuid(id, value);
}

void Item::SetString(PROPID id, const std::wstring& value) {
    oddities_.erase(id);
    properties_.SetString(id, value);
}

void Item::SetOdd(PROPID id, const OddAnswer& answer) {
    properties_.Remove(id);
    oddities_[id] = answer;
}

void Item::SetNullString(PROPID id) {
    SetOdd(id, {Oddity::NullString});
}

void Item::SetNullGuid(PROPID id) {
    SetOdd(id, {Oddity::NullGuid});
}

void Item::SetValueOfType(PROPID id, VARTYPE type) {
    SetOdd(id, {Oddity::OtherType, type});
}

void Item::FailProperty(PROPID id, HRESULT code) {
    SetOdd(id, {Oddity::Failure, VT_EMPTY, code});
}

void Item::RemoveProperty(PROPID id) {
    properties_.Remove(id);
    oddities_.erase(id);
}

void Item::SetScanItem(LONG brightness, LONG contrast) {
    category_ = kScanCategory;
    SetGuid(WIA_IPA_ITEM_CATEGORY, kScanCategory);
    SetGuid(WIA_IPA_FORMAT, WiaImgFmt_BMP);
    SetLong(WIA_IPS_BRIGHTNESS, brightness);
    SetLong(WIA_IPS_CONTRAST, contrast);
    SetString(WIA_IPA_ITEM_NAME, L"Flatbed");
    SetString(WIA_IPA_FULL_ITEM_NAME, L"0000\\Root\\Flatbed");
}

void Item::SetFindResult(Item* child) {
    child_ = ComPtr<Item>::copy(child);
}

HRESULT Item::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWiaItem2)) {
        *ppv = static_cast<IWiaItem2*>(this);
    } else if (IsEqualIID(riid, IID_IWiaPropertyStorage)) {
        if (FAILED(storageFailure_))
            return storageFailure_;
        *ppv = static_cast<IWiaPropertyStorage*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT Item::Record(const char* name) {
    lastCall_ = name;
    return E_NOTIMPL;
}

// ---- IWiaItem2 --------------------------------------------------------------------------

HRESULT Item::CreateChildItem(LONG, LONG, BSTR, IWiaItem2**) {
    return Record("CreateChildItem");
}
HRESULT Item::DeleteItem(LONG) {
    return Record("DeleteItem");
}
HRESULT Item::EnumChildItems(const GUID*, IEnumWiaItem2**) {
    return Record("EnumChildItems");
}

HRESULT Item::FindItemByName(LONG lFlags, BSTR bstrFullItemName, IWiaItem2** ppIWiaItem2) {
    lastCall_ = "FindItemByName";
    ++findCalls_;
    lastFindName_ = bstrFullItemName ? bstrFullItemName : L"";
    if (!ppIWiaItem2)
        return E_INVALIDARG;
    *ppIWiaItem2 = nullptr;
    if (FAILED(findFailure_))
        return findFailure_;
    if (findGivesNothing_)
        return S_OK;
    Item* found = child_ ? child_.get() : this;
    found->AddRef();
    *ppIWiaItem2 = found;
    return S_OK;
}

HRESULT Item::GetItemCategory(GUID* pItemCategoryGUID) {
    lastCall_ = "GetItemCategory";
    ++categoryCalls_;
    if (!pItemCategoryGUID)
        return E_INVALIDARG;
    if (FAILED(categoryFailure_))
        return categoryFailure_;
    *pItemCategoryGUID = category_;
    return S_OK;
}

HRESULT Item::GetItemType(LONG*) {
    return Record("GetItemType");
}
HRESULT Item::DeviceDlg(LONG, HWND, BSTR, BSTR, LONG*, BSTR**, IWiaItem2**) {
    return Record("DeviceDlg");
}
HRESULT Item::DeviceCommand(LONG, const GUID*, IWiaItem2**) {
    return Record("DeviceCommand");
}
HRESULT Item::EnumDeviceCapabilities(LONG, IEnumWIA_DEV_CAPS**) {
    return Record("EnumDeviceCapabilities");
}
HRESULT Item::CheckExtension(LONG, BSTR, REFIID, BOOL*) {
    return Record("CheckExtension");
}
HRESULT Item::GetExtension(LONG, BSTR, REFIID, void**) {
    return Record("GetExtension");
}
HRESULT Item::GetParentItem(IWiaItem2**) {
    return Record("GetParentItem");
}
HRESULT Item::GetRootItem(IWiaItem2**) {
    return Record("GetRootItem");
}
HRESULT Item::GetPreviewComponent(LONG, IWiaPreview**) {
    return Record("GetPreviewComponent");
}
HRESULT Item::EnumRegisterEventInfo(LONG, const GUID*, IEnumWIA_DEV_CAPS**) {
    return Record("EnumRegisterEventInfo");
}
HRESULT Item::Diagnostic(ULONG, BYTE*) {
    return Record("Diagnostic");
}

// ---- IWiaPropertyStorage ----------------------------------------------------------------

// The table's values, or the odd answer set in place of one.
HRESULT Item::Fill(PROPID id, PROPVARIANT* value) {
    reads_.push_back(id);
    const auto odd = oddities_.find(id);
    if (odd == oddities_.end())
        return FillFrom(properties_)(id, value);
    PropertyValue other;
    switch (odd->second.kind) {
        case Oddity::NullString:
            value->vt = VT_BSTR;
            value->bstrVal = nullptr;
            return S_OK;
        case Oddity::NullGuid:
            value->vt = VT_CLSID;
            value->puuid = nullptr;
            return S_OK;
        case Oddity::OtherType:
            switch (odd->second.otherType) {
                case VT_UI4:
                    value->vt = VT_UI4;
                    value->ulVal = 7;
                    return S_OK;
                case VT_R8:
                    value->vt = VT_R8;
                    value->dblVal = 1.5;
                    return S_OK;
                case VT_I4:
                    other.type = VT_I4;
                    other.number = 7;
                    break;
                case VT_BSTR:
                    other.type = VT_BSTR;
                    other.text = L"x";
                    break;
                case VT_CLSID:
                    other.type = VT_CLSID;
                    other.guid = WiaImgFmt_BMP;
                    break;
                default:
                    return E_INVALIDARG;
            }
            return FillPropertyValue(other, value);
        case Oddity::Failure:
            return odd->second.failure;
    }
    return E_FAIL;
}

HRESULT Item::ReadMultiple(ULONG cpspec, const PROPSPEC rgpspec[], PROPVARIANT rgpropvar[]) {
    lastCall_ = "ReadMultiple";
    if (cpspec == 0 || !rgpspec || !rgpropvar)
        return E_INVALIDARG;
    if (FAILED(failAllReads_))
        return failAllReads_;
    return AnswerReadMultiple(cpspec, rgpspec, rgpropvar,
                              [this](PROPID id, PROPVARIANT* value) { return Fill(id, value); });
}

HRESULT Item::WriteMultiple(ULONG, const PROPSPEC[], const PROPVARIANT[], PROPID) {
    return Record("WriteMultiple");
}
HRESULT Item::DeleteMultiple(ULONG, const PROPSPEC[]) {
    return Record("DeleteMultiple");
}
HRESULT Item::ReadPropertyNames(ULONG, const PROPID[], LPOLESTR[]) {
    return Record("ReadPropertyNames");
}
HRESULT Item::WritePropertyNames(ULONG, const PROPID[], const LPOLESTR[]) {
    return Record("WritePropertyNames");
}
HRESULT Item::DeletePropertyNames(ULONG, const PROPID[]) {
    return Record("DeletePropertyNames");
}
HRESULT Item::Commit(DWORD) {
    return Record("Commit");
}
HRESULT Item::Revert() {
    return Record("Revert");
}
HRESULT Item::Enum(IEnumSTATPROPSTG**) {
    return Record("Enum");
}
HRESULT Item::SetTimes(const FILETIME*, const FILETIME*, const FILETIME*) {
    return Record("SetTimes");
}
HRESULT Item::SetClass(REFCLSID) {
    return Record("SetClass");
}
HRESULT Item::Stat(STATPROPSETSTG*) {
    return Record("Stat");
}
HRESULT Item::GetPropertyAttributes(ULONG, PROPSPEC[], ULONG[], PROPVARIANT[]) {
    return Record("GetPropertyAttributes");
}
HRESULT Item::GetCount(ULONG* pulNumProps) {
    lastCall_ = "GetCount";
    if (!pulNumProps)
        return E_INVALIDARG;
    *pulNumProps = static_cast<ULONG>(properties_.Count() + oddities_.size());
    return S_OK;
}
HRESULT Item::GetPropertyStream(GUID*, IStream**) {
    return Record("GetPropertyStream");
}
HRESULT Item::SetPropertyStream(GUID*, IStream*) {
    return Record("SetPropertyStream");
}

}  // namespace simulated
