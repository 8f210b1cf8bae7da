// FakeItem (see fake_item.h).
#include "tests/doubles/fake_item.h"

#include <cstring>
#include <new>

const GUID kScanCategory = {0x7E57CA7E, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

ComPtr<FakeItem> FakeItem::Create() {
    return ComPtr<FakeItem>::attach(new (std::nothrow) FakeItem());
}

void FakeItem::SetLong(PROPID id, LONG value) {
    Property property;
    property.kind = Kind::Long;
    property.longValue = value;
    properties_[id] = property;
}

void FakeItem::SetGuid(PROPID id, const GUID& value) {
    Property property;
    property.kind = Kind::Guid;
    property.guidValue = value;
    properties_[id] = property;
}

void FakeItem::SetString(PROPID id, const std::wstring& value) {
    Property property;
    property.kind = Kind::String;
    property.stringValue = value;
    properties_[id] = property;
}

void FakeItem::SetNullString(PROPID id) {
    Property property;
    property.kind = Kind::NullString;
    properties_[id] = property;
}

void FakeItem::SetNullGuid(PROPID id) {
    Property property;
    property.kind = Kind::NullGuid;
    properties_[id] = property;
}

void FakeItem::SetValueOfType(PROPID id, VARTYPE type) {
    Property property;
    property.kind = Kind::OtherType;
    property.otherType = type;
    properties_[id] = property;
}

void FakeItem::FailProperty(PROPID id, HRESULT code) {
    Property property;
    property.kind = Kind::Failure;
    property.failure = code;
    properties_[id] = property;
}

void FakeItem::RemoveProperty(PROPID id) {
    properties_.erase(id);
}

void FakeItem::SetScanItem(LONG brightness, LONG contrast) {
    category_ = kScanCategory;
    SetGuid(WIA_IPA_ITEM_CATEGORY, kScanCategory);
    SetGuid(WIA_IPA_FORMAT, WiaImgFmt_BMP);
    SetLong(WIA_IPS_BRIGHTNESS, brightness);
    SetLong(WIA_IPS_CONTRAST, contrast);
    SetString(WIA_IPA_ITEM_NAME, L"Flatbed");
    SetString(WIA_IPA_FULL_ITEM_NAME, L"0000\\Root\\Flatbed");
}

void FakeItem::SetFindResult(FakeItem* child) {
    child_ = ComPtr<FakeItem>::copy(child);
}

HRESULT FakeItem::QueryInterface(REFIID riid, void** ppv) {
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

HRESULT FakeItem::Record(const char* name) {
    lastCall_ = name;
    return E_NOTIMPL;
}

// ---- IWiaItem2 --------------------------------------------------------------------------

HRESULT FakeItem::CreateChildItem(LONG, LONG, BSTR, IWiaItem2**) {
    return Record("CreateChildItem");
}
HRESULT FakeItem::DeleteItem(LONG) {
    return Record("DeleteItem");
}
HRESULT FakeItem::EnumChildItems(const GUID*, IEnumWiaItem2**) {
    return Record("EnumChildItems");
}

HRESULT FakeItem::FindItemByName(LONG lFlags, BSTR bstrFullItemName, IWiaItem2** ppIWiaItem2) {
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
    FakeItem* found = child_ ? child_.get() : this;
    found->AddRef();
    *ppIWiaItem2 = found;
    return S_OK;
}

HRESULT FakeItem::GetItemCategory(GUID* pItemCategoryGUID) {
    lastCall_ = "GetItemCategory";
    ++categoryCalls_;
    if (!pItemCategoryGUID)
        return E_INVALIDARG;
    if (FAILED(categoryFailure_))
        return categoryFailure_;
    *pItemCategoryGUID = category_;
    return S_OK;
}

HRESULT FakeItem::GetItemType(LONG*) {
    return Record("GetItemType");
}
HRESULT FakeItem::DeviceDlg(LONG, HWND, BSTR, BSTR, LONG*, BSTR**, IWiaItem2**) {
    return Record("DeviceDlg");
}
HRESULT FakeItem::DeviceCommand(LONG, const GUID*, IWiaItem2**) {
    return Record("DeviceCommand");
}
HRESULT FakeItem::EnumDeviceCapabilities(LONG, IEnumWIA_DEV_CAPS**) {
    return Record("EnumDeviceCapabilities");
}
HRESULT FakeItem::CheckExtension(LONG, BSTR, REFIID, BOOL*) {
    return Record("CheckExtension");
}
HRESULT FakeItem::GetExtension(LONG, BSTR, REFIID, void**) {
    return Record("GetExtension");
}
HRESULT FakeItem::GetParentItem(IWiaItem2**) {
    return Record("GetParentItem");
}
HRESULT FakeItem::GetRootItem(IWiaItem2**) {
    return Record("GetRootItem");
}
HRESULT FakeItem::GetPreviewComponent(LONG, IWiaPreview**) {
    return Record("GetPreviewComponent");
}
HRESULT FakeItem::EnumRegisterEventInfo(LONG, const GUID*, IEnumWIA_DEV_CAPS**) {
    return Record("EnumRegisterEventInfo");
}
HRESULT FakeItem::Diagnostic(ULONG, BYTE*) {
    return Record("Diagnostic");
}

// ---- IWiaPropertyStorage ----------------------------------------------------------------

// Values are allocated the platform's way (SysAllocString, CoTaskMemAlloc) so that its
// PropVariantClear frees them.
HRESULT FakeItem::Fill(const Property& property, PROPVARIANT* value) {
    switch (property.kind) {
        case Kind::Long:
            value->vt = VT_I4;
            value->lVal = property.longValue;
            return S_OK;
        case Kind::Guid: {
            auto* guid = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
            if (!guid)
                return E_OUTOFMEMORY;
            *guid = property.guidValue;
            value->vt = VT_CLSID;
            value->puuid = guid;
            return S_OK;
        }
        case Kind::String: {
            BSTR text = SysAllocString(property.stringValue.c_str());
            if (!text)
                return E_OUTOFMEMORY;
            value->vt = VT_BSTR;
            value->bstrVal = text;
            return S_OK;
        }
        case Kind::NullString:
            value->vt = VT_BSTR;
            value->bstrVal = nullptr;
            return S_OK;
        case Kind::NullGuid:
            value->vt = VT_CLSID;
            value->puuid = nullptr;
            return S_OK;
        case Kind::OtherType:
            switch (property.otherType) {
                case VT_I4:
                    value->vt = VT_I4;
                    value->lVal = 7;
                    return S_OK;
                case VT_UI4:
                    value->vt = VT_UI4;
                    value->ulVal = 7;
                    return S_OK;
                case VT_R8:
                    value->vt = VT_R8;
                    value->dblVal = 1.5;
                    return S_OK;
                case VT_BSTR: {
                    Property text;
                    text.kind = Kind::String;
                    text.stringValue = L"x";
                    return Fill(text, value);
                }
                case VT_CLSID: {
                    Property guid;
                    guid.kind = Kind::Guid;
                    guid.guidValue = WiaImgFmt_BMP;
                    return Fill(guid, value);
                }
                default:
                    return E_INVALIDARG;
            }
        case Kind::Failure:
            return property.failure;
    }
    return E_FAIL;
}

HRESULT FakeItem::ReadMultiple(ULONG cpspec, const PROPSPEC rgpspec[], PROPVARIANT rgpropvar[]) {
    lastCall_ = "ReadMultiple";
    if (cpspec == 0 || !rgpspec || !rgpropvar)
        return E_INVALIDARG;
    if (FAILED(failAllReads_))
        return failAllReads_;
    bool anyFound = false;
    for (ULONG i = 0; i < cpspec; ++i) {
        if (rgpspec[i].ulKind != PRSPEC_PROPID)
            return E_INVALIDARG;
        reads_.push_back(rgpspec[i].propid);
        std::memset(&rgpropvar[i], 0, sizeof(rgpropvar[i]));
        auto found = properties_.find(rgpspec[i].propid);
        if (found == properties_.end())
            continue;
        const HRESULT hr = Fill(found->second, &rgpropvar[i]);
        if (FAILED(hr)) {
            for (ULONG j = 0; j < i; ++j)
                PropVariantClear(&rgpropvar[j]);
            return hr;
        }
        anyFound = true;
    }
    // As the platform's storages do: S_FALSE when none of the properties exists.
    return anyFound ? S_OK : S_FALSE;
}

HRESULT FakeItem::WriteMultiple(ULONG, const PROPSPEC[], const PROPVARIANT[], PROPID) {
    return Record("WriteMultiple");
}
HRESULT FakeItem::DeleteMultiple(ULONG, const PROPSPEC[]) {
    return Record("DeleteMultiple");
}
HRESULT FakeItem::ReadPropertyNames(ULONG, const PROPID[], LPOLESTR[]) {
    return Record("ReadPropertyNames");
}
HRESULT FakeItem::WritePropertyNames(ULONG, const PROPID[], const LPOLESTR[]) {
    return Record("WritePropertyNames");
}
HRESULT FakeItem::DeletePropertyNames(ULONG, const PROPID[]) {
    return Record("DeletePropertyNames");
}
HRESULT FakeItem::Commit(DWORD) {
    return Record("Commit");
}
HRESULT FakeItem::Revert() {
    return Record("Revert");
}
HRESULT FakeItem::Enum(IEnumSTATPROPSTG**) {
    return Record("Enum");
}
HRESULT FakeItem::SetTimes(const FILETIME*, const FILETIME*, const FILETIME*) {
    return Record("SetTimes");
}
HRESULT FakeItem::SetClass(REFCLSID) {
    return Record("SetClass");
}
HRESULT FakeItem::Stat(STATPROPSETSTG*) {
    return Record("Stat");
}
HRESULT FakeItem::GetPropertyAttributes(ULONG, PROPSPEC[], ULONG[], PROPVARIANT[]) {
    return Record("GetPropertyAttributes");
}
HRESULT FakeItem::GetCount(ULONG* pulNumProps) {
    lastCall_ = "GetCount";
    if (!pulNumProps)
        return E_INVALIDARG;
    *pulNumProps = static_cast<ULONG>(properties_.size());
    return S_OK;
}
HRESULT FakeItem::GetPropertyStream(GUID*, IStream**) {
    return Record("GetPropertyStream");
}
HRESULT FakeItem::SetPropertyStream(GUID*, IStream*) {
    return Record("SetPropertyStream");
}
