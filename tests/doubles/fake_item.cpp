// FakeItem (see fake_item.h).
#include "tests/doubles/fake_item.h"

#include <new>
#include <utility>

// Gives each property either a value in the simulated item's table or an odd answer in oddities_,
// never both. ReadMultiple passes Fill to the shared reading code, and Fill looks for an odd
// answer before it turns to the table. The other overrides apply the failure or result a test
// switched on and otherwise leave the answer to the simulated item.
const GUID kScanCategory = {0x7E57CA7E, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

ComPtr<FakeItem> FakeItem::Create() {
    return ComPtr<FakeItem>::attach(new (std::nothrow) FakeItem());
}

void FakeItem::SetLong(PROPID id, LONG value) {
    // Without this the new value would stay hidden, since Fill looks in oddities_ first.
    oddities_.erase(id);
    Item::SetLong(id, value);
}

void FakeItem::SetGuid(PROPID id, const GUID& value) {
    oddities_.erase(id);
    Item::SetGuid(id, value);
}

void FakeItem::SetString(PROPID id, const std::wstring& value) {
    oddities_.erase(id);
    Item::SetString(id, value);
}

void FakeItem::SetOdd(PROPID id, const OddAnswer& answer) {
    // The value leaves the table so that GetCount, which adds the sizes of both stores, does not
    // count the id twice.
    Properties().Remove(id);
    oddities_[id] = answer;
}

void FakeItem::SetNullString(PROPID id) {
    SetOdd(id, {Oddity::NullString});
}

void FakeItem::SetNullGuid(PROPID id) {
    SetOdd(id, {Oddity::NullGuid});
}

void FakeItem::SetValueOfType(PROPID id, VARTYPE type) {
    SetOdd(id, {Oddity::OtherType, type});
}

void FakeItem::FailProperty(PROPID id, HRESULT code) {
    // VT_EMPTY only fills the type's place; Fill does not look at it for a failure.
    SetOdd(id, {Oddity::Failure, VT_EMPTY, code});
}

void FakeItem::RemoveProperty(PROPID id) {
    Properties().Remove(id);
    oddities_.erase(id);
}

void FakeItem::SetScanItem(LONG brightness, LONG contrast) {
    // The category is set twice, on the item itself and as a property, so that both ways of asking
    // agree.
    SetCategory(kScanCategory);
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

HRESULT FakeItem::Unanswered(const char* method) {
    lastCall_ = method;
    return Item::Unanswered(method);
}

HRESULT FakeItem::QueryInterface(REFIID riid, void** ppv) {
    // Only the property storage interface is refused, and its pointer is nulled as COM asks of a
    // failed query. A null ppv goes on to the base.
    if (ppv && IsEqualIID(riid, IID_IWiaPropertyStorage) && FAILED(storageFailure_)) {
        *ppv = nullptr;
        return storageFailure_;
    }
    return Item::QueryInterface(riid, ppv);
}

HRESULT FakeItem::FindItemByName(LONG lFlags, BSTR bstrFullItemName, IWiaItem2** ppIWiaItem2) {
    // The call, its count and the name are recorded before any check, so failed calls show up too.
    // A null name is kept as an empty one, and LastFindName() cannot tell them apart.
    lastCall_ = "FindItemByName";
    ++findCalls_;
    lastFindName_ = bstrFullItemName ? bstrFullItemName : L"";
    if (!ppIWiaItem2)
        return E_INVALIDARG;
    *ppIWiaItem2 = nullptr;
    // The switches have an order: a failure wins over an empty success, and that wins over a
    // chosen child.
    if (FAILED(findFailure_))
        return findFailure_;
    if (findGivesNothing_)
        return S_OK;
    if (!child_)
        return Item::FindItemByName(lFlags, bstrFullItemName, ppIWiaItem2);
    // This reference is the caller's to release; child_ keeps its own, so the same child can be
    // handed out again.
    child_->AddRef();
    *ppIWiaItem2 = child_.get();
    return S_OK;
}

HRESULT FakeItem::GetItemCategory(GUID* pItemCategoryGUID) {
    lastCall_ = "GetItemCategory";
    ++categoryCalls_;
    // The chosen failure applies only when there is a pointer to answer through; a null one is
    // left to the base.
    if (pItemCategoryGUID && FAILED(categoryFailure_))
        return categoryFailure_;
    return Item::GetItemCategory(pItemCategoryGUID);
}

// The table's values, or the odd answer set in place of one.
HRESULT FakeItem::Fill(PROPID id, PROPVARIANT* value) {
    // Recorded before the lookup, so an id that is unknown or set to fail still appears in
    // Reads(), and one read twice appears twice.
    reads_.push_back(id);
    const auto odd = oddities_.find(id);
    if (odd == oddities_.end())
        return simulated::FillFrom(Properties())(id, value);
    simulated::PropertyValue other;
    switch (odd->second.kind) {
        // The type says string while the pointer is null, so a caller that checks only vt would go
        // on to use a null pointer.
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
                // Plain numbers need no memory of their own and go straight into the variant; the
                // cases that break fill `other` instead.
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
                    // Leaves only the inner switch; FillPropertyValue below then writes `other`
                    // into the variant.
                    break;
                case VT_BSTR:
                    other.type = VT_BSTR;
                    other.text = L"x";
                    break;
                case VT_CLSID:
                    other.type = VT_CLSID;
                    other.guid = WiaImgFmt_BMP;
                    break;
                // A type without a sample value here makes the read of this property fail.
                default:
                    return E_INVALIDARG;
            }
            return simulated::FillPropertyValue(other, value);
        case Oddity::Failure:
            return odd->second.failure;
    }
    return E_FAIL;
}

HRESULT FakeItem::ReadMultiple(ULONG cpspec, const PROPSPEC rgpspec[], PROPVARIANT rgpropvar[]) {
    lastCall_ = "ReadMultiple";
    if (cpspec == 0 || !rgpspec || !rgpropvar)
        return E_INVALIDARG;
    // Returns before Fill can run, so a read refused here leaves no id in Reads().
    if (FAILED(failAllReads_))
        return failAllReads_;
    return simulated::AnswerReadMultiple(
        cpspec, rgpspec, rgpropvar,
        [this](PROPID id, PROPVARIANT* value) { return Fill(id, value); });
}

HRESULT FakeItem::GetCount(ULONG* pulNumProps) {
    lastCall_ = "GetCount";
    // No id is in both stores, so the sum is exact: six values with one of them turned odd still
    // count 5 + 1 = 6.
    if (!pulNumProps)
        return E_INVALIDARG;
    *pulNumProps = static_cast<ULONG>(Properties().Count() + oddities_.size());
    return S_OK;
}

ComPtr<FakeItem> MakePreviewChild(LONG brightness, LONG contrast, LONG dpi, const RECT& area) {
    ComPtr<FakeItem> child = FakeItem::Create();
    if (!child)
        return child;
    child->SetScanItem(brightness, contrast);
    // Sizes are in thousandths of an inch, so 8500 is 8.5 inches. The area's edges become a start
    // and a length: left 100 and right 400 give position 100 and extent 300.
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
