// simulated::Item: the scanner's WIA item as tamoscn-scan plays it, an IWiaItem2 that is also
// its own IWiaPropertyStorage. The tests' item (tests/doubles/fake_item.h) is one too, with its
// fault switches on top.
//
// Properties live in the simulated item's table (simulated_properties.h) and answer
// ReadMultiple with the VARTYPE their kind has (VT_I4, VT_CLSID, VT_BSTR), allocated the
// platform's way so that the platform's PropVariantClear frees them; a property not in the
// table answers S_FALSE with VT_EMPTY. GetItemCategory answers the category set;
// FindItemByName answers the item itself. The methods the filter never uses answer E_NOTIMPL.
// References are counted (RefCounted) so that the tool can check that everything taken was
// given back.
#pragma once

#include <string>

#include "platform/com_ptr.h"
#include "platform/ref_counted.h"
#include "platform/wia_api.h"
#include "tools/common/simulated_properties.h"

namespace simulated {

class Item : public RefCounted<IWiaItem2, IWiaPropertyStorage> {
  public:
    // The holder owns the only reference.
    static ComPtr<Item> Create();

    void SetLong(PROPID id, LONG value) { properties_.SetLong(id, value); }
    void SetGuid(PROPID id, const GUID& value) { properties_.SetGuid(id, value); }
    void SetString(PROPID id, const std::wstring& value) { properties_.SetString(id, value); }
    void SetCategory(const GUID& category) { category_ = category; }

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

  protected:
    Item() = default;
    ~Item() override = default;
    // The answer of a method the filter never calls.
    virtual HRESULT Unanswered(const char* method);
    PropertyTable& Properties() { return properties_; }
    const PropertyTable& Properties() const { return properties_; }

  private:
    PropertyTable properties_;
    GUID category_ = {};
};

}  // namespace simulated
