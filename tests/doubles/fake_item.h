// FakeItem: the scanner's WIA item for tests, the tool's simulated item
// (tools/common/simulated_item.h) with fault switches and a record of what was asked of it.
//
// On top of the table's values, a property can answer a null pointer, a value of another type
// or a failure; every read, the category, FindItemByName and the property storage interface
// can be made to fail; FindItemByName can hand out a chosen child or nothing. Every IWiaItem2
// and IWiaPropertyStorage method records its name in LastCall().
//
//     ComPtr<FakeItem> item = FakeItem::Create();
//     item->SetLong(WIA_IPS_BRIGHTNESS, 100);
//     ...
//     EXPECT_EQ(item->References(), 1u);
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/wia_api.h"
#include "tools/common/simulated_item.h"

class FakeItem final : public simulated::Item {
  public:
    // The holder owns the only reference.
    static ComPtr<FakeItem> Create();

    // ---- Properties (each setter replaces an odd answer set before) -------------------
    void SetLong(PROPID id, LONG value);
    void SetGuid(PROPID id, const GUID& value);
    void SetString(PROPID id, const std::wstring& value);
    void SetNullString(PROPID id);  // VT_BSTR with a null pointer
    void SetNullGuid(PROPID id);    // VT_CLSID with a null pointer
    // A value of this type instead of the property's own (VT_I4 7, VT_CLSID, VT_BSTR "x",
    // VT_R8 1.5 or VT_UI4 7).
    void SetValueOfType(PROPID id, VARTYPE type);
    void FailProperty(PROPID id, HRESULT code);
    void RemoveProperty(PROPID id);
    // Every ReadMultiple fails with `code` (S_OK disarms).
    void FailAllReads(HRESULT code) { failAllReads_ = code; }

    // The standard properties of a flatbed scan item (kScanCategory, format BMP, the given
    // brightness and contrast, names "Flatbed" / "0000\Root\Flatbed").
    void SetScanItem(LONG brightness, LONG contrast);

    // ---- Item behaviour ---------------------------------------------------------------
    void FailCategory(HRESULT code) { categoryFailure_ = code; }
    // FindItemByName hands out `child` (this item when null) or fails with `code`.
    void SetFindResult(FakeItem* child);
    void FailFind(HRESULT code) { findFailure_ = code; }
    // FindItemByName succeeds without handing out an item.
    void FindGivesNothing(bool nothing = true) { findGivesNothing_ = nothing; }
    // QueryInterface for IWiaPropertyStorage fails with `code` (S_OK: answers normally).
    void FailPropertyStorage(HRESULT code) { storageFailure_ = code; }

    // ---- Observation ------------------------------------------------------------------
    // References(): the current reference count.
    const std::string& LastCall() const { return lastCall_; }
    const std::vector<PROPID>& Reads() const { return reads_; }
    const std::wstring& LastFindName() const { return lastFindName_; }
    int FindCalls() const { return findCalls_; }
    int CategoryCalls() const { return categoryCalls_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE FindItemByName(LONG lFlags, BSTR bstrFullItemName,
                                             IWiaItem2** ppIWiaItem2) override;
    HRESULT STDMETHODCALLTYPE GetItemCategory(GUID* pItemCategoryGUID) override;
    HRESULT STDMETHODCALLTYPE ReadMultiple(ULONG cpspec, const PROPSPEC rgpspec[],
                                           PROPVARIANT rgpropvar[]) override;
    HRESULT STDMETHODCALLTYPE GetCount(ULONG* pulNumProps) override;

  private:
    // The answers a well-formed table never gives, each in place of the property's value.
    enum class Oddity { NullString, NullGuid, OtherType, Failure };
    struct OddAnswer {
        Oddity kind = Oddity::Failure;
        VARTYPE otherType = VT_EMPTY;
        HRESULT failure = S_OK;
    };

    FakeItem() = default;
    ~FakeItem() override = default;
    HRESULT Unanswered(const char* method) override;
    void SetOdd(PROPID id, const OddAnswer& answer);
    HRESULT Fill(PROPID id, PROPVARIANT* value);

    std::map<PROPID, OddAnswer> oddities_;  // never the same id as a value
    HRESULT failAllReads_ = S_OK;
    HRESULT categoryFailure_ = S_OK;
    ComPtr<FakeItem> child_;  // empty: this item
    HRESULT findFailure_ = S_OK;
    bool findGivesNothing_ = false;
    HRESULT storageFailure_ = S_OK;
    std::string lastCall_;
    std::vector<PROPID> reads_;
    std::wstring lastFindName_;
    int findCalls_ = 0;
    int categoryCalls_ = 0;
};

// A scan item's category: one that none of the filter's comparisons matches.
extern const GUID kScanCategory;

// A preview's child item: a scan item with `brightness` and `contrast`, `dpi` in both
// directions, size limits of 0.01 to 8.5 x 11 inches, and `area` as its selected scan area.
// Empty when memory runs out.
ComPtr<FakeItem> MakePreviewChild(LONG brightness, LONG contrast, LONG dpi, const RECT& area);
