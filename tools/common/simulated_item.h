// simulated::Item: the scanner's WIA item as tamoscn-scan and the tests (tests/doubles) play it,
// an IWiaItem2 that is also its own IWiaPropertyStorage.
//
// Properties live in the simulated item's table (simulated_properties.h) and answer
// ReadMultiple with the VARTYPE their kind has (VT_I4, VT_CLSID, VT_BSTR), allocated the
// platform's way so that the platform's PropVariantClear frees them; a property not in the
// table answers S_FALSE with VT_EMPTY; on top of that, a property can be made to fail or to
// answer a null pointer or a value of another type. GetItemCategory answers
// a chosen category or failure; FindItemByName answers a chosen child (itself by default) or
// failure. Every IWiaItem2 method records its name in LastCall(); the ones the filter never
// uses answer E_NOTIMPL. References are counted (RefCounted) so that a test or the tool can
// check that everything taken was given back.
//
//     ComPtr<simulated::Item> item = simulated::Item::Create();
//     item->SetLong(WIA_IPS_BRIGHTNESS, 100);
//     ...
//     EXPECT_EQ(item->References(), 1u);
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/ref_counted.h"
#include "platform/wia_api.h"
#include "tools/common/simulated_properties.h"

namespace simulated {

class Item final : public RefCounted<IWiaItem2, IWiaPropertyStorage> {
  public:
    // The holder owns the only reference.
    static ComPtr<Item> Create();

    // ---- Properties -------------------------------------------------------------------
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

    // The standard properties of a flatbed scan item (a scan category, format BMP,
    // the given brightness and contrast, names "Flatbed" / "0000\Root\Flatbed").
    void SetScanItem(LONG brightness, LONG contrast);

    // ---- Item behaviour ---------------------------------------------------------------
    void SetCategory(const GUID& category) { category_ = category; }
    void FailCategory(HRESULT code) { categoryFailure_ = code; }
    // FindItemByName hands out `child` (this item when null) or fails with `code`.
    void SetFindResult(Item* child);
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

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;

    // IWiaItem2
    HRESULT STDMETHODCALLTYPE CreateChildItem(LONG lItemFlags, LONG lCreationFlags,
                                              BSTR bstrItemName,
                                              IWiaItem2** ppIWiaChildItem2) override;
    HRESULT STDMETHODCALLTYPE DeleteItem(LONG lFlags) override;
    HRESULT STDMETHODCALLTYPE EnumChildItems(const GUID* pCategoryGUID,
                                             IEnumWiaItem2** ppIEnumWiaItem2) override;
    HRESULT STDMETHODCALLTYPE FindItemByName(LONG lFlags, BSTR bstrFullItemName,
                                             IWiaItem2** ppIWiaItem2) override;
    HRESULT STDMETHODCALLTYPE GetItemCategory(GUID* pItemCategoryGUID) override;
    HRESULT STDMETHODCALLTYPE GetItemType(LONG* pItemType) override;
    HRESULT STDMETHODCALLTYPE DeviceDlg(LONG lFlags, HWND hwndParent, BSTR bstrFolderName,
                                        BSTR bstrFilename, LONG* plNumFiles, BSTR** ppbstrFilePaths,
                                        IWiaItem2** ppItem) override;
    HRESULT STDMETHODCALLTYPE DeviceCommand(LONG lFlags, const GUID* pCmdGUID,
                                            IWiaItem2** ppIWiaItem2) override;
    HRESULT STDMETHODCALLTYPE
    EnumDeviceCapabilities(LONG lFlags, IEnumWIA_DEV_CAPS** ppIEnumWIA_DEV_CAPS) override;
    HRESULT STDMETHODCALLTYPE CheckExtension(LONG lFlags, BSTR bstrName,
                                             REFIID riidExtensionInterface,
                                             BOOL* pbExtensionExists) override;
    HRESULT STDMETHODCALLTYPE GetExtension(LONG lFlags, BSTR bstrName,
                                           REFIID riidExtensionInterface, void** ppOut) override;
    HRESULT STDMETHODCALLTYPE GetParentItem(IWiaItem2** ppIWiaItem2) override;
    HRESULT STDMETHODCALLTYPE GetRootItem(IWiaItem2** ppIWiaItem2) override;
    HRESULT STDMETHODCALLTYPE GetPreviewComponent(LONG lFlags, IWiaPreview** ppWiaPreview) override;
    HRESULT STDMETHODCALLTYPE EnumRegisterEventInfo(LONG lFlags, const GUID* pEventGUID,
                                                    IEnumWIA_DEV_CAPS** ppIEnum) override;
    HRESULT STDMETHODCALLTYPE Diagnostic(ULONG ulSize, BYTE* pBuffer) override;

    // IWiaPropertyStorage
    HRESULT STDMETHODCALLTYPE ReadMultiple(ULONG cpspec, const PROPSPEC rgpspec[],
                                           PROPVARIANT rgpropvar[]) override;
    HRESULT STDMETHODCALLTYPE WriteMultiple(ULONG cpspec, const PROPSPEC rgpspec[],
                                            const PROPVARIANT rgpropvar[],
                                            PROPID propidNameFirst) override;
    HRESULT STDMETHODCALLTYPE DeleteMultiple(ULONG cpspec, const PROPSPEC rgpspec[]) override;
    HRESULT STDMETHODCALLTYPE ReadPropertyNames(ULONG cpropid, const PROPID rgpropid[],
                                                LPOLESTR rglpwstrName[]) override;
    HRESULT STDMETHODCALLTYPE WritePropertyNames(ULONG cpropid, const PROPID rgpropid[],
                                                 const LPOLESTR rglpwstrName[]) override;
    HRESULT STDMETHODCALLTYPE DeletePropertyNames(ULONG cpropid, const PROPID rgpropid[]) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSTG** ppenum) override;
    HRESULT STDMETHODCALLTYPE SetTimes(const FILETIME* pctime, const FILETIME* patime,
                                       const FILETIME* pmtime) override;
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override;
    HRESULT STDMETHODCALLTYPE Stat(STATPROPSETSTG* pstatpsstg) override;
    HRESULT STDMETHODCALLTYPE GetPropertyAttributes(ULONG cpspec, PROPSPEC rgpspec[],
                                                    ULONG rgflags[],
                                                    PROPVARIANT rgpropvar[]) override;
    HRESULT STDMETHODCALLTYPE GetCount(ULONG* pulNumProps) override;
    HRESULT STDMETHODCALLTYPE GetPropertyStream(GUID* pCompatibilityId,
                                                IStream** ppIStream) override;
    HRESULT STDMETHODCALLTYPE SetPropertyStream(GUID* pCompatibilityId, IStream* pIStream) override;

  private:
    // The answers a well-formed table never gives, each in place of the property's value.
    enum class Oddity { NullString, NullGuid, OtherType, Failure };
    struct OddAnswer {
        Oddity kind = Oddity::Failure;
        VARTYPE otherType = VT_EMPTY;
        HRESULT failure = S_OK;
    };

    Item() = default;
    ~Item() override = default;
    void SetOdd(PROPID id, const OddAnswer& answer);
    HRESULT Fill(PROPID id, PROPVARIANT* value);
    HRESULT Record(const char* name);

    PropertyTable properties_;              // the well-formed values
    std::map<PROPID, OddAnswer> oddities_;  // never the same id as a value
    HRESULT failAllReads_ = S_OK;
    GUID category_ = {};
    HRESULT categoryFailure_ = S_OK;
    ComPtr<Item> child_;  // empty: this item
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

}  // namespace simulated
