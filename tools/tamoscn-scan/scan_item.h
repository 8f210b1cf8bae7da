// The simulated scanner item: an IWiaItem2 that is also its own IWiaPropertyStorage, with
// the properties the filter reads set from the tool's options (the simulated item's property
// table and ReadMultiple answer, tools/common/simulated_item.h). FindItemByName answers the
// item itself. References are counted so that the tool can report what was left held.
#pragma once

#include <string>

#include "platform/wia_api.h"
#include "tools/common/simulated_item.h"

// Each base brings its own vtable pointer, so the IWiaItem2 and IWiaPropertyStorage addresses of
// one item differ, and a client must get from one to the other by QueryInterface, not by
// reinterpreting the pointer. Release never deletes, so the owner has to keep the object alive
// until the other holders are done with it.
class ScanItem final : public IWiaItem2, public IWiaPropertyStorage {
  public:
    ScanItem() = default;

    // A client's ReadMultiple sees only what has been set by then, so the three setters belong
    // before the item is handed out.
    void SetLong(PROPID id, LONG value);
    void SetGuid(PROPID id, const GUID& value);
    void SetString(PROPID id, const std::wstring& value);
    // Kept apart from the property table: it is answered by GetItemCategory, not through
    // ReadMultiple.
    void SetCategory(const GUID& category) { category_ = category; }
    // 1 means that only the tool's own reference is left; 3 would mean that two references are
    // still held elsewhere.
    LONG References() const { return refs_; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    // A single override serves both bases, so references taken through either interface land in
    // the same count.
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IWiaItem2: FindItemByName and GetItemCategory answer; the rest is not offered.
    HRESULT STDMETHODCALLTYPE CreateChildItem(LONG, LONG, BSTR, IWiaItem2**) override;
    // The methods that are not offered still need overrides: a pure virtual left out would make
    // ScanItem abstract, and it could not be created.
    HRESULT STDMETHODCALLTYPE DeleteItem(LONG) override;
    HRESULT STDMETHODCALLTYPE EnumChildItems(const GUID*, IEnumWiaItem2**) override;
    HRESULT STDMETHODCALLTYPE FindItemByName(LONG flags, BSTR fullItemName,
                                             IWiaItem2** item) override;
    // Succeeds even when SetCategory was not called, and then gives the zero-initialised
    // category_.
    HRESULT STDMETHODCALLTYPE GetItemCategory(GUID* category) override;
    HRESULT STDMETHODCALLTYPE GetItemType(LONG*) override;
    HRESULT STDMETHODCALLTYPE DeviceDlg(LONG, HWND, BSTR, BSTR, LONG*, BSTR**,
                                        IWiaItem2**) override;
    HRESULT STDMETHODCALLTYPE DeviceCommand(LONG, const GUID*, IWiaItem2**) override;
    HRESULT STDMETHODCALLTYPE EnumDeviceCapabilities(LONG, IEnumWIA_DEV_CAPS**) override;
    HRESULT STDMETHODCALLTYPE CheckExtension(LONG, BSTR, REFIID, BOOL*) override;
    HRESULT STDMETHODCALLTYPE GetExtension(LONG, BSTR, REFIID, void**) override;
    // Of the calls that navigate between items, only FindItemByName yields one; parent, root and
    // child lookups fail.
    HRESULT STDMETHODCALLTYPE GetParentItem(IWiaItem2**) override;
    HRESULT STDMETHODCALLTYPE GetRootItem(IWiaItem2**) override;
    HRESULT STDMETHODCALLTYPE GetPreviewComponent(LONG, IWiaPreview**) override;
    HRESULT STDMETHODCALLTYPE EnumRegisterEventInfo(LONG, const GUID*,
                                                    IEnumWIA_DEV_CAPS**) override;
    HRESULT STDMETHODCALLTYPE Diagnostic(ULONG, BYTE*) override;

    // IWiaPropertyStorage: ReadMultiple answers; the rest is not offered.
    HRESULT STDMETHODCALLTYPE ReadMultiple(ULONG count, const PROPSPEC requests[],
                                           PROPVARIANT values[]) override;
    HRESULT STDMETHODCALLTYPE WriteMultiple(ULONG, const PROPSPEC[], const PROPVARIANT[],
                                            PROPID) override;
    HRESULT STDMETHODCALLTYPE DeleteMultiple(ULONG, const PROPSPEC[]) override;
    HRESULT STDMETHODCALLTYPE ReadPropertyNames(ULONG, const PROPID[], LPOLESTR[]) override;
    HRESULT STDMETHODCALLTYPE WritePropertyNames(ULONG, const PROPID[], const LPOLESTR[]) override;
    HRESULT STDMETHODCALLTYPE DeletePropertyNames(ULONG, const PROPID[]) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSTG**) override;
    HRESULT STDMETHODCALLTYPE SetTimes(const FILETIME*, const FILETIME*, const FILETIME*) override;
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID) override;
    HRESULT STDMETHODCALLTYPE Stat(STATPROPSETSTG*) override;
    HRESULT STDMETHODCALLTYPE GetPropertyAttributes(ULONG, PROPSPEC[], ULONG[],
                                                    PROPVARIANT[]) override;
    HRESULT STDMETHODCALLTYPE GetCount(ULONG*) override;
    HRESULT STDMETHODCALLTYPE GetPropertyStream(GUID*, IStream**) override;
    HRESULT STDMETHODCALLTYPE SetPropertyStream(GUID*, IStream*) override;

  private:
    // Changed only by interlocked operations, since plain increments from several threads could
    // lose a reference.
    LONG volatile refs_ = 1;  // the tool's own
    // The setters write it and ReadMultiple reads it with no lock in this class, so fill it before
    // another thread can reach the item.
    simulated::PropertyTable properties_;
    GUID category_ = {};
};
