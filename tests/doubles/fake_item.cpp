// FakeItem (see fake_item.h).
#include "tests/doubles/fake_item.h"

#include <cstring>
#include <new>
#include <utility>

// Answers WIA item and property-storage calls from state a test sets beforehand. The setters keep
// each property id either in the table of ordinary values or in the map of odd answers, never in
// both, and ReadMultiple passes Fill as its lookup, which tries the odd answers first. The methods
// with a behaviour note their name, check the out pointer, then give an armed failure or the
// stored answer. The rest go through Record and answer E_NOTIMPL.
const GUID kScanCategory = {0x7E57CA7E, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

// When memory runs out the nothrow new gives null and the holder comes back empty, so callers must
// test it before use. attach takes over the object's first reference instead of adding one.
ComPtr<FakeItem> FakeItem::Create() {
    return ComPtr<FakeItem>::attach(new (std::nothrow) FakeItem());
}

// The odd answer has to go first: Fill looks in oddities_ before the table, so one left behind
// would hide the new value. SetGuid and SetString follow the same rule.
void FakeItem::SetLong(PROPID id, LONG value) {
    oddities_.erase(id);
    properties_.SetLong(id, value);
}

void FakeItem::SetGuid(PROPID id, const GUID& value) {
    oddities_.erase(id);
    properties_.SetGuid(id, value);
}

void FakeItem::SetString(PROPID id, const std::wstring& value) {
    oddities_.erase(id);
    properties_.SetString(id, value);
}

// The reverse of SetLong: the ordinary value is dropped, so the id stays in one place and GetCount
// does not count it twice. A second odd answer for the same id replaces the first.
void FakeItem::SetOdd(PROPID id, const OddAnswer& answer) {
    properties_.Remove(id);
    oddities_[id] = answer;
}

void FakeItem::SetNullString(PROPID id) {
    SetOdd(id, {Oddity::NullString});
}

void FakeItem::SetNullGuid(PROPID id) {
    SetOdd(id, {Oddity::NullGuid});
}

// The type is not checked here. One that Fill has no sample for makes the read of this property
// answer E_INVALIDARG.
void FakeItem::SetValueOfType(PROPID id, VARTYPE type) {
    SetOdd(id, {Oddity::OtherType, type});
}

// VT_EMPTY only fills the place before the code; Fill does not look at it for a Failure.
void FakeItem::FailProperty(PROPID id, HRESULT code) {
    SetOdd(id, {Oddity::Failure, VT_EMPTY, code});
}

// Clears both places, so a later read falls through to the table and finds the property absent,
// which is not the same answer as a failing one.
void FakeItem::RemoveProperty(PROPID id) {
    properties_.Remove(id);
    oddities_.erase(id);
}

// The category is set twice because GetItemCategory answers from category_ and ReadMultiple from
// the table. A later SetCategory changes only the first, so the two can be made to disagree.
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
    // Both bases derive from IUnknown, and COM wants one identity pointer per object, so IUnknown
    // is answered through the IWiaItem2 side every time.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWiaItem2)) {
        *ppv = static_cast<IWiaItem2*>(this);
    } else if (IsEqualIID(riid, IID_IWiaPropertyStorage)) {
        // By now *ppv is null and no reference has been taken, so an armed failure leaves the
        // caller nothing to release.
        if (FAILED(storageFailure_))
            return storageFailure_;
        *ppv = static_cast<IWiaPropertyStorage*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

// Shared by the methods without a behaviour: the name is kept for LastCall(), and the caller's out
// parameters stay as they were.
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

// The name is recorded but not matched against anything. The call is counted before the checks, so
// failed finds count too.
HRESULT FakeItem::FindItemByName(LONG lFlags, BSTR bstrFullItemName, IWiaItem2** ppIWiaItem2) {
    lastCall_ = "FindItemByName";
    ++findCalls_;
    // A std::wstring cannot be made from a null pointer, so a null name is kept as an empty one
    // and LastFindName() does not tell them apart.
    lastFindName_ = bstrFullItemName ? bstrFullItemName : L"";
    if (!ppIWiaItem2)
        return E_INVALIDARG;
    *ppIWiaItem2 = nullptr;
    // An armed failure wins over findGivesNothing_ when both are set.
    if (FAILED(findFailure_))
        return findFailure_;
    // S_OK with a null item: a caller that tests only the HRESULT would go on to use the null
    // pointer.
    if (findGivesNothing_)
        return S_OK;
    // Without a chosen child the item finds itself. The reference added below belongs to the
    // caller, who must release it.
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
    // The caller's GUID is left untouched on failure, though the call has already been counted.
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

// The table's values, or the odd answer set in place of one.
HRESULT FakeItem::Fill(PROPID id, PROPVARIANT* value) {
    // Noted before the lookup, so Reads() also lists ids that are absent or made to fail, in the
    // order they were asked for.
    reads_.push_back(id);
    const auto odd = oddities_.find(id);
    if (odd == oddities_.end())
        return simulated::FillFrom(properties_)(id, value);
    simulated::PropertyValue other;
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
            // VT_UI4 and VT_R8 sit inside the PROPVARIANT itself and are written directly. The
            // other three are kinds the table knows, so they go through FillPropertyValue like
            // ordinary values; a string needs memory that PropVariantClear can free.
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
            return simulated::FillPropertyValue(other, value);
        case Oddity::Failure:
            return odd->second.failure;
    }
    // Reached only if kind holds none of the enumerators, since each case above returns.
    return E_FAIL;
}

HRESULT FakeItem::ReadMultiple(ULONG cpspec, const PROPSPEC rgpspec[], PROPVARIANT rgpropvar[]) {
    lastCall_ = "ReadMultiple";
    if (cpspec == 0 || !rgpspec || !rgpropvar)
        return E_INVALIDARG;
    // Comes before any lookup, so a read failed this way adds nothing to Reads().
    if (FAILED(failAllReads_))
        return failAllReads_;
    return simulated::AnswerReadMultiple(
        cpspec, rgpspec, rgpropvar,
        [this](PROPID id, PROPVARIANT* value) { return Fill(id, value); });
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
// The two sizes can be added because no id is in both. After SetScanItem on a new item there are
// six properties; FailProperty on one of them gives 5 + 1, still 6.
HRESULT FakeItem::GetCount(ULONG* pulNumProps) {
    lastCall_ = "GetCount";
    if (!pulNumProps)
        return E_INVALIDARG;
    *pulNumProps = static_cast<ULONG>(properties_.Count() + oddities_.size());
    return S_OK;
}
HRESULT FakeItem::GetPropertyStream(GUID*, IStream**) {
    return Record("GetPropertyStream");
}
HRESULT FakeItem::SetPropertyStream(GUID*, IStream*) {
    return Record("SetPropertyStream");
}

// The area's edges become a position and an extent: {100, 200, 600, 900} gives XPOS 100, YPOS 200,
// XEXTENT 500 and YEXTENT 700.
ComPtr<FakeItem> MakePreviewChild(LONG brightness, LONG contrast, LONG dpi, const RECT& area) {
    ComPtr<FakeItem> child = FakeItem::Create();
    if (!child)
        return child;
    child->SetScanItem(brightness, contrast);
    // The size limits are in thousandths of an inch, so 8500 is 8.5 inches.
    const std::pair<PROPID, LONG> values[] = {{WIA_IPS_XRES, dpi},
                                              {WIA_IPS_YRES, dpi},
                                              {WIA_IPS_MIN_HORIZONTAL_SIZE, 10},
                                              {WIA_IPS_MAX_HORIZONTAL_SIZE, 8500},
                                              {WIA_IPS_MIN_VERTICAL_SIZE, 10},
                                              {WIA_IPS_MAX_VERTICAL_SIZE, 11000},
                                              {WIA_IPS_XPOS, area.left},
                                              {WIA_IPS_YPOS, area.top},
                                              {WIA_IPS_XEXTENT, area.right - area.left},
                                              {WIA_IPS_YEXTENT, area.bottom - area.top}};
    for (const auto& [id, value] : values)
        child->SetLong(id, value);
    return child;
}
