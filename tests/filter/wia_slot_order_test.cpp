// The WIA 2.0 interfaces are declared by us on this toolchain. A slot out of order would
// compile and link and then call the wrong method inside the service, so each method is
// called here by its slot index in the platform's table, and the test checks which ran.
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "platform/bstr.h"
#include "platform/wia_api.h"
#include "tests/doubles/fake_app_callback.h"
#include "tests/doubles/fake_item.h"
#include "tests/support/test_printers.h"

namespace {

// Calls slot `slot` of the interface `iface` as the platform's caller would: through the
// function pointer at that index of its table, with the interface pointer first.
template <class... Args>
HRESULT CallSlot(void* iface, int slot, Args... args) {
    using Method = HRESULT(STDMETHODCALLTYPE*)(void*, Args...);
    // A COM interface pointer points at an object whose first word is the address of its method
    // table, so one dereference gives the table. The signature cast onto the slot is built from
    // the deduced argument types, so the compiler converts nothing: callers must pass the exact
    // width the method takes, hence LONG(0), ULONG(1) and typed null pointers.
    void** table = *static_cast<void***>(iface);
    return reinterpret_cast<Method>(table[slot])(iface, args...);
}

// Records the name of the last method that ran. The table order comes from IWiaImageFilter's
// declaration, not from the order of the overrides here. The object lives on the test's stack, so
// AddRef and Release return a constant and never delete it.
class FakeImageFilter final : public IWiaImageFilter {
  public:
    std::string lastCall;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE InitializeFilter(IWiaItem2*, IWiaTransferCallback*) override {
        lastCall = "InitializeFilter";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetNewCallback(IWiaTransferCallback*) override {
        lastCall = "SetNewCallback";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FilterPreviewImage(LONG flags, IWiaItem2*, RECT extents,
                                                 IStream*) override {
        // The name is stored before the arguments are checked, so a wrong slot and a garbled
        // argument both fail the same string comparison, with different text.
        lastCall = "FilterPreviewImage";
        // The record passed by value must arrive whole.
        if (flags != 5 || extents.left != 1 || extents.top != 2 || extents.right != 3 ||
            extents.bottom != 4)
            lastCall += " (arguments garbled)";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ApplyProperties(IWiaPropertyStorage*) override {
        lastCall = "ApplyProperties";
        return S_OK;
    }
};

}  // namespace

// Slots 0 to 2 belong to IUnknown, so expected[i] sits at slot 3 + i: FindItemByName, at i = 3, is
// called through slot 6.
TEST(WiaSlotOrder, ItemMethodsSitInThePlatformsSlots) {
    ComPtr<FakeItem> item = FakeItem::Create();
    // CallSlot takes a void*, which adjusts nothing. FakeItem also serves as an
    // IWiaPropertyStorage, so the pointer must be converted to the wanted interface first, or
    // another base's table could be read.
    IWiaItem2* iface = item.get();
    const char* expected[] = {"CreateChildItem", "DeleteItem",          "EnumChildItems",
                              "FindItemByName",  "GetItemCategory",     "GetItemType",
                              "DeviceDlg",       "DeviceCommand",       "EnumDeviceCapabilities",
                              "CheckExtension",  "GetExtension",        "GetParentItem",
                              "GetRootItem",     "GetPreviewComponent", "EnumRegisterEventInfo",
                              "Diagnostic"};
    // Every slot takes at most seven arguments; pointer-sized zeros are valid for each.
    // The methods that the filter calls are called with their real signatures below.
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(expected[i]);
        if (i == 3) {
            IWiaItem2* found = nullptr;
            const Bstr name(L"0000\\Root");
            CallSlot(iface, 3 + i, LONG(0), name.get(), &found);
            // A found item comes with a reference that the caller owns; keeping it would upset the
            // count checked at the end.
            if (found)
                found->Release();
        } else if (i == 4) {
            GUID category = {};
            CallSlot(iface, 3 + i, &category);
        } else {
            // Each nullptr is passed as a pointer-sized std::nullptr_t. A method with fewer
            // parameters ignores the surplus, which needs a calling convention where the caller
            // clears the stack, as on 64-bit Windows.
            CallSlot(iface, 3 + i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        EXPECT_EQ(item->LastCall(), expected[i]);
    }
    EXPECT_EQ(item->References(), 1u);
}

// Checks slot 3 and the later slot 16, so a method missing or added between them shifts GetCount
// and shows up.
TEST(WiaSlotOrder, PropertyStorageReadMultipleIsTheFirstSlot) {
    ComPtr<FakeItem> item = FakeItem::Create();
    item->SetLong(WIA_IPS_XRES, 300);
    IWiaPropertyStorage* storage = item.get();
    PROPSPEC request = {};
    request.ulKind = PRSPEC_PROPID;
    request.propid = WIA_IPS_XRES;
    PROPVARIANT value = {};
    EXPECT_HR_EQ(CallSlot(storage, 3, ULONG(1), &request, &value), S_OK);
    EXPECT_EQ(item->LastCall(), "ReadMultiple");
    EXPECT_EQ(value.lVal, 300);
    CallSlot(storage, 16, static_cast<ULONG*>(nullptr));
    EXPECT_EQ(item->LastCall(), "GetCount");
}

TEST(WiaSlotOrder, TransferCallbackMethodsSitInThePlatformsSlots) {
    ComPtr<FakeAppCallback> app = FakeAppCallback::Create();
    IWiaTransferCallback* iface = app.get();
    WiaTransferParams params = {WIA_TRANSFER_MSG_STATUS, 40, 1234, S_OK};
    EXPECT_HR_EQ(CallSlot(iface, 3, LONG(9), &params), S_OK);
    EXPECT_EQ(app->LastCall(), "TransferCallback");
    ASSERT_EQ(app->Messages().size(), 1u);
    EXPECT_EQ(app->Messages()[0].flags, 9);
    EXPECT_EQ(app->Messages()[0].params.ulTransferredBytes, 1234u);

    // A failure code is prepared because S_OK could come from a wrong method too; E_ABORT coming
    // back ties the result to this call.
    app->AnswerGetNextStream(E_ABORT, false);
    const Bstr name(L"Flatbed");
    IStream* stream = nullptr;
    EXPECT_HR_EQ(CallSlot(iface, 4, LONG(0), name.get(), name.get(), &stream), E_ABORT);
    EXPECT_EQ(app->LastCall(), "GetNextStream");
}

TEST(WiaSlotOrder, ImageFilterMethodsSitInThePlatformsSlots) {
    FakeImageFilter fake;
    IWiaImageFilter* iface = &fake;
    CallSlot(iface, 3, static_cast<IWiaItem2*>(nullptr),
             static_cast<IWiaTransferCallback*>(nullptr));
    EXPECT_EQ(fake.lastCall, "InitializeFilter");
    CallSlot(iface, 4, static_cast<IWiaTransferCallback*>(nullptr));
    EXPECT_EQ(fake.lastCall, "SetNewCallback");
    // Four different values, with 5 for the flags, make a swapped or shifted field visible in
    // FilterPreviewImage.
    RECT extents = {1, 2, 3, 4};
    CallSlot(iface, 5, LONG(5), static_cast<IWiaItem2*>(nullptr), extents,
             static_cast<IStream*>(nullptr));
    EXPECT_EQ(fake.lastCall, "FilterPreviewImage");
    CallSlot(iface, 6, static_cast<IWiaPropertyStorage*>(nullptr));
    EXPECT_EQ(fake.lastCall, "ApplyProperties");
}

TEST(WiaSlotOrder, RecordLayoutsAndValues) {
    EXPECT_EQ(sizeof(WiaTransferParams), 24u);
    // Eight bytes precede the 64-bit count, the status follows at 16, and alignment to 8 pads the
    // record from 20 to 24 bytes.
    EXPECT_EQ(offsetof(WiaTransferParams, ulTransferredBytes), 8u);
    EXPECT_EQ(offsetof(WiaTransferParams, hrErrorStatus), 16u);
    // This is the 64-bit size: 8 bytes of type tag and reserved words, then a 16-byte union. With
    // 32-bit pointers it would be 16.
    EXPECT_EQ(sizeof(PROPVARIANT), 24u);
    EXPECT_EQ(WIA_TRANSFER_MSG_STATUS, 1);
    EXPECT_EQ(WIA_TRANSFER_MSG_END_OF_STREAM, 2);
    // The top bit is clear, so this is a success code: a FAILED test does not catch it, and
    // callers must compare for it explicitly.
    EXPECT_HR_EQ(WIA_STATUS_SKIP_ITEM, static_cast<HRESULT>(0x00210009));
    EXPECT_EQ(static_cast<int>(VT_CLSID), 72);
    EXPECT_EQ(static_cast<int>(VT_BSTR), 8);
    EXPECT_EQ(static_cast<int>(VT_I4), 3);
}

// A wrong identifier still compiles, but QueryInterface or a category comparison then quietly
// fails to match. The first is compared whole, the others by one field each.
TEST(WiaSlotOrder, PublishedIdentifiers) {
    const GUID storage = {
        0x98B5E8A0, 0x29CC, 0x491A, {0xAA, 0xC0, 0xE6, 0xDB, 0x4F, 0xDC, 0xCE, 0xB6}};
    EXPECT_EQ(IID_IWiaPropertyStorage, storage);
    EXPECT_EQ(IID_IWiaItem2.Data1, 0x6CBA0075u);
    EXPECT_EQ(IID_IWiaTransferCallback.Data1, 0x27D4EAAFu);
    EXPECT_EQ(IID_IWiaImageFilter.Data4[7], 0xF6);
    EXPECT_EQ(WIA_CATEGORY_ROOT.Data1, 0xF193526Fu);
    EXPECT_EQ(WIA_CATEGORY_FINISHED_FILE.Data4[7], 0x88);
    EXPECT_EQ(WIA_CATEGORY_FOLDER.Data2, 0x6F5A);
    EXPECT_EQ(WiaImgFmt_RAW.Data3, 0x4E07);
}
