// The class factory, driven through its IClassFactory interface as COM drives it, and the
// entry points' answers that do not depend on the configuration file. The module count must
// be back where it started after every sequence.
#include "server/filter_class.h"

#include <gtest/gtest.h>

#include "filter/module_count.h"
#include "platform/com_ptr.h"
#include "platform/wia_api.h"
#include "server/entry_points.h"
#include "server/module_handle.h"
#include "tests/support/sentinels.h"
#include "tests/support/test_printers.h"

namespace {

// Each test works on the one factory of the process and on the global module count, so state
// carries over between tests. The count is noted before and compared after, and a test that takes
// a reference or a lock has to undo it itself.
class FilterClassTest : public ::testing::Test {
  protected:
    void SetUp() override { startCount_ = g_moduleRefCount; }
    void TearDown() override { EXPECT_EQ(g_moduleRefCount, startCount_); }

    // Returns the interface type, so the tests call through IClassFactory as a client would. No
    // reference is added, and the pointer needs no Release.
    IClassFactory* factory() { return &FilterClassInstance(); }
    LONG startCount_ = 0;
};

TEST_F(FilterClassTest, OneFactoryForEveryCaller) {
    EXPECT_EQ(&FilterClassInstance(), &FilterClassInstance());
}

TEST_F(FilterClassTest, AddRefAndReleaseAnswerTwoAndOneAndMoveTheModuleCount) {
    // The answers are fixed: a second AddRef gives 2 again, not 3. The real tally is
    // g_moduleRefCount, which moves by one on each call.
    EXPECT_EQ(factory()->AddRef(), 2u);
    EXPECT_EQ(g_moduleRefCount, startCount_ + 1);
    EXPECT_EQ(factory()->AddRef(), 2u);
    EXPECT_EQ(g_moduleRefCount, startCount_ + 2);
    EXPECT_EQ(factory()->Release(), 1u);
    EXPECT_EQ(factory()->Release(), 1u);
    EXPECT_EQ(g_moduleRefCount, startCount_);
    // Release never destroys the factory: one more Release-AddRef pair still answers.
    EXPECT_EQ(factory()->Release(), 1u);
    // Makes up for the Release just before it, which took the module count one below its start;
    // without it the check in TearDown would fail.
    EXPECT_EQ(factory()->AddRef(), 2u);
}

TEST_F(FilterClassTest, QueryInterfaceTable) {
    struct Case {
        const char* name;
        const IID* iid;
        HRESULT expected;
    };
    const Case cases[] = {
        {"IUnknown", &IID_IUnknown, S_OK},
        {"IClassFactory", &IID_IClassFactory, S_OK},
        {"IStream", &IID_IStream, E_NOINTERFACE},
        {"IWiaImageFilter", &IID_IWiaImageFilter, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        void* out = kSentinelPointer;
        EXPECT_HR_EQ(factory()->QueryInterface(*c.iid, &out), c.expected) << c.name;
        if (c.expected == S_OK) {
            // Both interfaces are answered with the factory's own address, so no separate object
            // stands behind IUnknown.
            EXPECT_EQ(out, static_cast<void*>(factory())) << c.name;
            EXPECT_EQ(g_moduleRefCount, startCount_ + 1) << c.name;
            // Returns the reference that the successful query added, so the next case again starts
            // from startCount_.
            static_cast<IUnknown*>(out)->Release();
        } else {
            EXPECT_EQ(out, nullptr) << c.name;
            EXPECT_EQ(g_moduleRefCount, startCount_) << c.name;
        }
    }
    // A null out pointer gives E_POINTER here, whereas DllGetClassObject answers E_INVALIDARG.
    EXPECT_HR_EQ(factory()->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(FilterClassTest, LockServerCountsAndUnmatchedUnlockKeepsTheModule) {
    EXPECT_HR_EQ(factory()->LockServer(TRUE), S_OK);
    EXPECT_EQ(g_moduleRefCount, startCount_ + 1);
    EXPECT_HR_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_HR_EQ(factory()->LockServer(FALSE), S_OK);
    EXPECT_EQ(g_moduleRefCount, startCount_);
    EXPECT_HR_EQ(DllCanUnloadNow(), S_OK);

    // A count pushed below zero is not zero: the module stays.
    EXPECT_HR_EQ(factory()->LockServer(FALSE), S_OK);
    // The count is now -1 if it started at 0, and only exactly zero allows unloading.
    EXPECT_HR_EQ(DllCanUnloadNow(), S_FALSE);
    // The argument is a flag, not an amount: 5 raises the count by one, from -1 to 0, so the
    // module can be unloaded again.
    EXPECT_HR_EQ(factory()->LockServer(5), S_OK);  // any non-zero value locks
    EXPECT_HR_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(FilterClassTest, CreateInstanceGivesAFilterObjectWithOneReference) {
    for (const IID* iid : {&IID_IWiaImageFilter, &IID_IUnknown, &IID_IWiaTransferCallback}) {
        void* out = kSentinelPointer;
        ASSERT_HR_EQ(factory()->CreateInstance(nullptr, *iid, &out), S_OK);
        ASSERT_NE(out, nullptr);
        ASSERT_NE(out, kSentinelPointer);
        EXPECT_EQ(g_moduleRefCount, startCount_ + 1);
        EXPECT_HR_EQ(DllCanUnloadNow(), S_FALSE);
        // The cast from the raw pointer holds for each of the three interfaces, because a COM
        // interface begins with the methods of IUnknown.
        IUnknown* object = static_cast<IUnknown*>(out);
        // Unlike the factory, the filter object keeps a real count: 2, then 1, then 0, at which
        // point its share of the module count is given back as well.
        EXPECT_EQ(object->AddRef(), 2u);
        EXPECT_EQ(object->Release(), 1u);
        EXPECT_EQ(object->Release(), 0u);  // the caller's reference was the only one
        EXPECT_EQ(g_moduleRefCount, startCount_);
    }
    EXPECT_HR_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(FilterClassTest, TheFilterObjectAnswersBothOfItsInterfaces) {
    ComPtr<IWiaImageFilter> filter;
    ASSERT_HR_EQ(factory()->CreateInstance(nullptr, IID_IWiaImageFilter, filter.put_void()), S_OK);
    ComPtr<IWiaTransferCallback> callback;
    ASSERT_HR_EQ(filter->QueryInterface(IID_IWiaTransferCallback, callback.put_void()), S_OK);
    ComPtr<IUnknown> identity;
    ASSERT_HR_EQ(callback->QueryInterface(IID_IUnknown, identity.put_void()), S_OK);
    // COM tells objects apart by their IUnknown pointer. Asked through the callback interface, the
    // object gives the same address as its filter interface, so both belong to one identity.
    EXPECT_EQ(static_cast<void*>(identity.get()), static_cast<void*>(filter.get()));
}

TEST_F(FilterClassTest, CreateInstanceFailuresLeaveNothingAlive) {
    struct Case {
        const char* name;
        bool outer;
        const IID* iid;
        HRESULT expected;
    };
    // The factory's interfaces and those of the object it makes are separate sets: IClassFactory
    // is refused here although the factory itself offers it.
    const Case cases[] = {
        {"aggregation refused", true, &IID_IWiaImageFilter, CLASS_E_NOAGGREGATION},
        {"interface not offered", false, &IID_IStream, E_NOINTERFACE},
        {"factory interface is not the object's", false, &IID_IClassFactory, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        void* out = kSentinelPointer;
        // The factory serves as the outer object merely because it is an IUnknown at hand; the
        // request is refused, and the count shows that no reference to it was kept.
        IUnknown* outer = c.outer ? static_cast<IUnknown*>(factory()) : nullptr;
        EXPECT_HR_EQ(factory()->CreateInstance(outer, *c.iid, &out), c.expected) << c.name;
        // A failed call must overwrite the sentinel with null, so a caller that overlooks the
        // result does not use a stale pointer.
        EXPECT_EQ(out, nullptr) << c.name;
        EXPECT_EQ(g_moduleRefCount, startCount_) << c.name;
    }
    EXPECT_HR_EQ(factory()->CreateInstance(nullptr, IID_IWiaImageFilter, nullptr), E_POINTER);
    EXPECT_EQ(g_moduleRefCount, startCount_);
}

TEST_F(FilterClassTest, DllGetClassObjectTestsThePointerFirst) {
    // E_INVALIDARG whatever the configuration holds: the pointer test comes before the file.
    const CLSID any = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_HR_EQ(DllGetClassObject(any, IID_IClassFactory, nullptr), E_INVALIDARG);
}

TEST_F(FilterClassTest, DllMainStoresTheHandleOnlyAtProcessAttachAndAnswersTrue) {
    // The handle is global to the process; it is saved here and put back at the end, so that other
    // tests do not meet the made-up value.
    const HINSTANCE before = g_moduleHandle;
    // An arbitrary non-null value that is only stored and compared, never used as a real module.
    HINSTANCE fake = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x1000));
    // The three other reasons come first, while the old handle is still in place; after the attach
    // call a wrong store of the same value could no longer be seen.
    EXPECT_TRUE(DllMain(fake, 2 /* thread attach */, nullptr));
    EXPECT_TRUE(DllMain(fake, 3 /* thread detach */, nullptr));
    EXPECT_TRUE(DllMain(fake, 0 /* process detach */, nullptr));
    EXPECT_EQ(g_moduleHandle, before);
    EXPECT_TRUE(DllMain(fake, 1 /* process attach */, nullptr));
    EXPECT_EQ(g_moduleHandle, fake);
    g_moduleHandle = before;
}

}  // namespace
