// The filter object: its interfaces, its reference counting and its initialisation.
#include <gtest/gtest.h>

#include "platform/bstr.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/test_printers.h"

namespace {

// Builds on the module count check alone, because these tests create their own filters and several
// need one that was never initialised.
class ImageFilterTest : public ModuleCountTest {};

}  // namespace

// Checks COM identity on an object with two interface bases: IUnknown must give the same pointer
// whichever interface is asked, and a refusal must null the output.
TEST_F(ImageFilterTest, QueryInterfaceTable) {
    ComPtr<ImageFilter> filter = NewFilter();
    // The object contains one IUnknown base per interface, so a direct cast to IUnknown would be
    // ambiguous. Going through each interface picks the base, and the two pointers differ.
    IUnknown* primary = static_cast<IWiaImageFilter*>(filter.get());
    IUnknown* secondary = static_cast<IWiaTransferCallback*>(filter.get());
    struct Case {
        const char* what;
        const IID* iid;
        HRESULT expected;
        IUnknown* pointer;
    } cases[] = {
        {"IUnknown", &IID_IUnknown, S_OK, primary},
        {"IWiaImageFilter", &IID_IWiaImageFilter, S_OK, primary},
        {"IWiaTransferCallback", &IID_IWiaTransferCallback, S_OK, secondary},
        {"IStream", &IID_IStream, E_NOINTERFACE, nullptr},
        {"IClassFactory", &IID_IClassFactory, E_NOINTERFACE, nullptr},
        {"IWiaItem2", &IID_IWiaItem2, E_NOINTERFACE, nullptr},
    };
    // Asked through either interface, the answers are the same.
    for (IUnknown* asked : {primary, secondary}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Starts as a non-null dummy, so a null after E_NOINTERFACE proves that QueryInterface
            // wrote it.
            void* out = reinterpret_cast<void*>(static_cast<uintptr_t>(0x10));
            EXPECT_HR_EQ(asked->QueryInterface(*c.iid, &out), c.expected);
            EXPECT_EQ(out, static_cast<void*>(c.pointer));
            // Gives back the reference a successful query added; without this the exact counts at
            // the end of the test would be too high.
            if (out)
                static_cast<IUnknown*>(out)->Release();
        }
        EXPECT_HR_EQ(asked->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
    }
    // Both interfaces move the one count.
    EXPECT_EQ(primary->AddRef(), 2u);
    // Counts on from the 2 returned through the other interface. Separate counts would answer 2
    // here.
    EXPECT_EQ(secondary->AddRef(), 3u);
    EXPECT_EQ(primary->Release(), 2u);
    EXPECT_EQ(secondary->Release(), 1u);
}

// Follows the module count through one object's life: creation adds one, further references leave
// it alone, and the last Release takes it back.
TEST_F(ImageFilterTest, LifetimeMovesTheModuleCountOnce) {
    const LONG before = g_moduleRefCount;
    // Detached from the smart pointer so the test can make the last Release itself and see it
    // return 0.
    ImageFilter* filter = ImageFilter::Create().detach();  // the creator's reference
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(g_moduleRefCount, before + 1);
    EXPECT_EQ(static_cast<IWiaTransferCallback*>(filter)->AddRef(), 2u);
    EXPECT_EQ(g_moduleRefCount, before + 1);
    EXPECT_EQ(filter->Release(), 1u);
    // Destroys the object, so the pointer must not be used after this.
    EXPECT_EQ(filter->Release(), 0u);
    EXPECT_EQ(g_moduleRefCount, before);
}

// Each row uses a new filter and new doubles, so the reference counts can be read as exact
// numbers.
TEST_F(ImageFilterTest, InitializeFilterCategoryRules) {
    struct Case {
        const char* what;
        GUID category;
        // S_OK means the category can be read. The last row pairs a failure with an otherwise
        // accepted category, so its refusal can come only from the read, and the read's own error
        // is what the caller gets.
        HRESULT categoryFailure;
        HRESULT expected;
    } cases[] = {
        {"scan item", kScanCategory, S_OK, S_OK},
        {"unknown (zero) category", GUID{}, S_OK, S_OK},
        {"root", WIA_CATEGORY_ROOT, S_OK, E_NOTIMPL},
        {"finished file", WIA_CATEGORY_FINISHED_FILE, S_OK, E_NOTIMPL},
        {"folder", WIA_CATEGORY_FOLDER, S_OK, E_NOTIMPL},
        {"category cannot be read", kScanCategory, E_ACCESSDENIED, E_ACCESSDENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<ImageFilter> filter = NewFilter();
        ComPtr<FakeItem> item = FakeItem::Create();
        item->SetCategory(c.category);
        item->FailCategory(c.categoryFailure);
        ComPtr<FakeAppCallback> app = FakeAppCallback::Create();
        EXPECT_HR_EQ(filter->InitializeFilter(item.get(), app.get()), c.expected);
        // Holds for accepted and refused rows alike: the category is read exactly once per call.
        EXPECT_EQ(item->CategoryCalls(), 1);
        // Stored with a reference of the filter's own, or not at all.
        const ULONG held = c.expected == S_OK ? 2u : 1u;
        EXPECT_EQ(item->References(), held);
        EXPECT_EQ(app->References(), held);
        filter.reset();
        EXPECT_EQ(item->References(), 1u);
        EXPECT_EQ(app->References(), 1u);
    }
}

// InitializeFilter replaces the item and the callback together or not at all. The three refusals,
// a folder, a null item and a null callback, must each leave the earlier pair stored.
TEST_F(ImageFilterTest, RefusedItemKeepsWhatWasStoredBefore) {
    ComPtr<ImageFilter> filter = NewFilter();
    ComPtr<FakeItem> first = FakeItem::Create();
    first->SetCategory(kScanCategory);
    ComPtr<FakeAppCallback> firstApp = FakeAppCallback::Create();
    ASSERT_HR_EQ(filter->InitializeFilter(first.get(), firstApp.get()), S_OK);

    ComPtr<FakeItem> folder = FakeItem::Create();
    folder->SetCategory(WIA_CATEGORY_FOLDER);
    ComPtr<FakeAppCallback> secondApp = FakeAppCallback::Create();
    EXPECT_HR_EQ(filter->InitializeFilter(folder.get(), secondApp.get()), E_NOTIMPL);
    EXPECT_HR_EQ(filter->InitializeFilter(nullptr, secondApp.get()), E_INVALIDARG);
    EXPECT_HR_EQ(filter->InitializeFilter(first.get(), nullptr), E_INVALIDARG);
    EXPECT_EQ(first->References(), 2u);
    EXPECT_EQ(firstApp->References(), 2u);
    // This callback was passed in two refused calls, so a reference taken before the checks and
    // not returned would show here.
    EXPECT_EQ(secondApp->References(), 1u);

    // An accepted item replaces both.
    ComPtr<FakeItem> second = FakeItem::Create();
    second->SetCategory(kScanCategory);
    EXPECT_HR_EQ(filter->InitializeFilter(second.get(), secondApp.get()), S_OK);
    // Down to the test's own reference: the filter released the old pair when it took the new one.
    EXPECT_EQ(first->References(), 1u);
    EXPECT_EQ(firstApp->References(), 1u);
    EXPECT_EQ(second->References(), 2u);
    EXPECT_EQ(secondApp->References(), 2u);
    // The same pair again keeps them alive across the replacement.
    EXPECT_HR_EQ(filter->InitializeFilter(second.get(), secondApp.get()), S_OK);
    // Still 2 and not 3, as the reference stored before is given back for the new one.
    EXPECT_EQ(second->References(), 2u);
    EXPECT_EQ(secondApp->References(), 2u);
}

// The stop flag follows a different rule from the stored pointers: a refused call leaves those in
// place but still clears the flag.
TEST_F(ImageFilterTest, InitializeFilterClearsTheStopFlagEvenWhenRefusing) {
    ComPtr<ImageFilter> filter = NewFilter();
    ComPtr<FakeItem> item = FakeItem::Create();
    item->SetScanItem(0, 0);
    ComPtr<FakeAppCallback> app = FakeAppCallback::Create();
    ASSERT_HR_EQ(filter->InitializeFilter(item.get(), app.get()), S_OK);
    // S_FALSE from the application is its request to stop; the filter passes it on to the caller
    // and remembers it in the flag.
    app->AnswerMessages(S_FALSE);
    WiaTransferParams params = {WIA_TRANSFER_MSG_STATUS, 10, 100, S_OK};
    EXPECT_HR_EQ(AsCallback(filter.get())->TransferCallback(0, &params), S_FALSE);
    EXPECT_TRUE(filter->IsStopped());
    EXPECT_HR_EQ(filter->InitializeFilter(item.get(), nullptr), E_INVALIDARG);
    EXPECT_FALSE(filter->IsStopped());
}

// Swaps the callback on a filter that never saw InitializeFilter. The reference counts show one
// reference held on the current callback and none left on the one it replaced.
TEST_F(ImageFilterTest, SetNewCallback) {
    ComPtr<ImageFilter> filter = NewFilter();
    ComPtr<FakeAppCallback> first = FakeAppCallback::Create();
    ComPtr<FakeAppCallback> second = FakeAppCallback::Create();
    EXPECT_HR_EQ(filter->SetNewCallback(nullptr), E_INVALIDARG);
    EXPECT_HR_EQ(filter->SetNewCallback(first.get()), S_OK);
    EXPECT_EQ(first->References(), 2u);
    EXPECT_HR_EQ(filter->SetNewCallback(first.get()), S_OK);  // the one already stored
    // Storing the same callback again must not add a second reference.
    EXPECT_EQ(first->References(), 2u);
    EXPECT_HR_EQ(filter->SetNewCallback(nullptr), E_INVALIDARG);
    // The refused null leaves the stored callback and its reference as they were.
    EXPECT_EQ(first->References(), 2u);
    EXPECT_HR_EQ(filter->SetNewCallback(second.get()), S_OK);
    EXPECT_EQ(first->References(), 1u);
    EXPECT_EQ(second->References(), 2u);

    // Messages now reach the new callback, but without an item no stream is handed out.
    WiaTransferParams params = {WIA_TRANSFER_MSG_STATUS, 10, 100, S_OK};
    EXPECT_HR_EQ(AsCallback(filter.get())->TransferCallback(0, &params), S_OK);
    EXPECT_EQ(second->Messages().size(), 1u);
    const Bstr name(L"Flatbed");
    IStream* stream = nullptr;
    // The arguments are valid, so E_UNEXPECTED speaks of the filter's state: it has a callback but
    // no item. The application is not asked for a stream at all.
    EXPECT_HR_EQ(AsCallback(filter.get())->GetNextStream(0, name.get(), name.get(), &stream),
                 E_UNEXPECTED);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(second->GetNextStreamCalls(), 0);
}

// The call succeeds on a filter that was not initialised and with an item that has no settings.
TEST_F(ImageFilterTest, ApplyPropertiesChangesNothing) {
    ComPtr<ImageFilter> filter = NewFilter();
    ComPtr<FakeItem> item = FakeItem::Create();
    EXPECT_HR_EQ(filter->ApplyProperties(nullptr), E_INVALIDARG);
    EXPECT_HR_EQ(filter->ApplyProperties(item.get()), S_OK);
    // An empty record shows that the filter made no recorded call on the item.
    EXPECT_EQ(item->LastCall(), "");
    EXPECT_EQ(item->References(), 1u);
}

// Also fixes the order of the checks: a null argument gives E_INVALIDARG even on an uninitialised
// filter, and only valid arguments get as far as E_UNEXPECTED.
TEST_F(ImageFilterTest, UninitialisedFilterAnswersEUnexpected) {
    ComPtr<ImageFilter> filter = NewFilter();
    WiaTransferParams params = {WIA_TRANSFER_MSG_STATUS, 10, 100, S_OK};
    EXPECT_HR_EQ(AsCallback(filter.get())->TransferCallback(0, nullptr), E_INVALIDARG);
    EXPECT_HR_EQ(AsCallback(filter.get())->TransferCallback(0, &params), E_UNEXPECTED);
    // A refused message is not a stop request, so the flag stays clear.
    EXPECT_FALSE(filter->IsStopped());
    const Bstr name(L"Flatbed");
    IStream* stream = nullptr;
    EXPECT_HR_EQ(AsCallback(filter.get())->GetNextStream(0, name.get(), name.get(), &stream),
                 E_UNEXPECTED);
    // One argument is null at a time, the first name, the second name and then the output pointer,
    // so each check is seen on its own.
    EXPECT_HR_EQ(AsCallback(filter.get())->GetNextStream(0, nullptr, name.get(), &stream),
                 E_INVALIDARG);
    EXPECT_HR_EQ(AsCallback(filter.get())->GetNextStream(0, name.get(), nullptr, &stream),
                 E_INVALIDARG);
    EXPECT_HR_EQ(AsCallback(filter.get())->GetNextStream(0, name.get(), name.get(), nullptr),
                 E_INVALIDARG);
    ComPtr<FakeItem> item = FakeItem::Create();
    ComPtr<IStream> input = EmptyStream();
    // The preview needs the stored callback too, so a valid item, rectangle and stream are not
    // enough without InitializeFilter.
    EXPECT_HR_EQ(filter->FilterPreviewImage(0, item.get(), RECT{0, 0, 10, 10}, input.get()),
                 E_UNEXPECTED);
}
