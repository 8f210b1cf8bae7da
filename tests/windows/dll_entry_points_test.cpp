// The real module loaded from folders whose paths name a package variant, driven only
// through its exported entry points, with the configuration files written where the
// platform keeps them. The tests of this program run one after another: both variants'
// configuration files are shared paths of the Wine prefix.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "platform/com_ptr.h"
#include "platform/wia_api.h"
#include "tests/support/sentinels.h"
#include "tests/support/test_printers.h"
#include "tests/windows/loaded_module.h"

using namespace dll_tests;

namespace {

const GUID kUsbId = {0x11B2C3D4, 0xE5F6, 0xA7B8, {0xC9, 0xD0, 0xE1, 0xF2, 0xA3, 0xB4, 0xC5, 0x01}};
// The case tables below spell this id out as text (22B2C3D4 up to C502), so a change here has to
// be made there as well.
const GUID kNetId = {0x22B2C3D4, 0xE5F6, 0xA7B8, {0xC9, 0xD0, 0xE1, 0xF2, 0xA3, 0xB4, 0xC5, 0x02}};

// Removes both packages' files and the staged copies after each test, so that a file left by one
// test cannot answer for the next. A module must be unloaded before this runs, since Windows does
// not delete a DLL that is still loaded.
class DllTest : public ::testing::Test {
  protected:
    void TearDown() override {
        RemoveConfig(L"USB");
        RemoveConfig(L"NET");
        RemoveStagedModules();
    }
};

struct VariantCase {
    const char* name;
    // Subfolders under the staging place, separated by backslashes; empty stages the module with
    // no subfolder of its own.
    const wchar_t* folders;
    bool usb;
};

void PrintTo(const VariantCase& c, std::ostream* out) {
    *out << c.name << ": the module in " << ::testing::PrintToString(c.folders) << " reads the "
         << (c.usb ? "USB" : "network") << " package's file";
}

class DllVariantTest : public DllTest, public ::testing::WithParamInterface<VariantCase> {};

// Both files exist and hold different ids, so a wrong choice shows as a refused id and not as a
// missing file. For TamoScn_NET\TamoScn_USB the network id must give a factory and the USB id
// CLASS_E_CLASSNOTAVAILABLE.
TEST_P(DllVariantTest, TheModulesPathChoosesTheFile) {
    const VariantCase& c = GetParam();
    ASSERT_TRUE(WriteFilterClassId(L"USB", ClassIdText(kUsbId)));
    ASSERT_TRUE(WriteFilterClassId(L"NET", ClassIdText(kNetId)));
    const std::wstring path = StageModule(c.folders);
    ASSERT_FALSE(path.empty());
    LoadedModule module(path);
    ASSERT_TRUE(module.ok());

    const GUID& chosen = c.usb ? kUsbId : kNetId;
    const GUID& other = c.usb ? kNetId : kUsbId;
    ComPtr<IClassFactory> factory;
    EXPECT_HR_EQ(module.getClassObject(chosen, IID_IClassFactory, factory.put_void()), S_OK);
    EXPECT_TRUE(factory);
    // Starts non-null so that the null check below proves the module cleared it.
    void* out = kSentinelPointer;
    EXPECT_HR_EQ(module.getClassObject(other, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    // The factory is the one object alive here. That a single reset then allows unloading also
    // shows that the refused request left no reference behind.
    EXPECT_HR_EQ(module.canUnloadNow(), S_FALSE);
    factory.reset();
    EXPECT_HR_EQ(module.canUnloadNow(), S_OK);
}

// The rules these cases fix: a marker counts anywhere in the path, even inside a longer folder
// name; its case matters; of two markers the earlier one wins; and without a marker the network
// package's file is read.
INSTANTIATE_TEST_SUITE_P(
    Folders, DllVariantTest,
    ::testing::Values(VariantCase{"UsbFolder", L"TamoScn_USB", true},
                      VariantCase{"NetworkFolder", L"TamoScn_NET", false},
                      VariantCase{"UsbBeforeNetwork", L"TamoScn_USB\\TamoScn_NET", true},
                      VariantCase{"NetworkBeforeUsb", L"TamoScn_NET\\TamoScn_USB", false},
                      VariantCase{"MarkerInsideAName", L"Pkg_TamoScn_USB_x64", true},
                      VariantCase{"LowerCaseMarker", L"tamoscn_usb", false},
                      VariantCase{"NoMarker", L"Drivers", false},
                      VariantCase{"NoSubfolder", L"", false}),
    test_printers::CaseName());

// The network module staged in a folder without marker, for the remaining tests.
class DllEntryTest : public DllTest {
  protected:
    // No configuration is written here. Each test writes its own after the module is loaded, which
    // works because the module reads the file at each request and not at load time.
    void SetUp() override {
        path_ = StageModule(L"Drivers");
        ASSERT_FALSE(path_.empty());
        module_.reset(new LoadedModule(path_));
        ASSERT_TRUE(module_->ok());
    }
    // The test body's smart pointers are gone by now, so S_OK here means that the test left no
    // object or server lock behind. The module is dropped before the base class removes its file.
    void TearDown() override {
        EXPECT_HR_EQ(module_->canUnloadNow(), S_OK);
        module_.reset();
        DllTest::TearDown();
    }
    HRESULT Get(const GUID& clsid, const IID& iid, void** out) {
        return module_->getClassObject(clsid, iid, out);
    }

    std::wstring path_;
    // Held by pointer so that TearDown can unload it at a chosen moment, ahead of the removal of
    // the staged files.
    std::unique_ptr<LoadedModule> module_;
};

TEST_F(DllEntryTest, ExportsAreFoundByTheirUndecoratedNames) {
    EXPECT_TRUE(module_->dllMain(module_->handle(), DLL_THREAD_ATTACH, nullptr));
    EXPECT_TRUE(module_->dllMain(module_->handle(), DLL_THREAD_DETACH, nullptr));
    // The module has no self-registration entry, so regsvr32 could not register it.
    EXPECT_EQ(GetProcAddress(module_->handle(), "DllRegisterServer"), nullptr);
}

// A missing file, section, key or value all give the same E_FAIL and leave the out pointer as it
// was. That differs from an unknown id or interface, where the pointer is set to null.
TEST_F(DllEntryTest, ConfigurationProblemsGiveFailAndLeaveTheOutPointer) {
    struct Case {
        const char* name;
        const wchar_t* section;  // null: no file
        const wchar_t* key;
        const wchar_t* value;
    };
    const Case cases[] = {
        {"no file", nullptr, nullptr, nullptr},
        {"other section", L"Other", L"CLSIDImageFilter", L"22B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C502"},
        {"other key", L"General", L"CLSIDUSD", L"22B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C502"},
        {"empty value", L"General", L"CLSIDImageFilter", L""},
    };
    for (const Case& c : cases) {
        // Each case starts without a file, so that a key written for the case before cannot answer
        // for this one.
        RemoveConfig(L"NET");
        if (c.section) {
            ASSERT_TRUE(WriteConfigValue(L"NET", c.section, c.key, c.value)) << c.name;
        }
        // The null out pointer is reported ahead of the configuration problem: E_INVALIDARG comes
        // back even though the file is unusable.
        EXPECT_HR_EQ(Get(kNetId, IID_IClassFactory, nullptr), E_INVALIDARG) << c.name;
        void* out = kSentinelPointer;
        EXPECT_HR_EQ(Get(kNetId, IID_IClassFactory, &out), E_FAIL) << c.name;
        EXPECT_EQ(out, kSentinelPointer) << c.name;
    }
}

// The configured text is matched without regard to case, and what follows its 36 characters of id
// is ignored. Braces or a shortened text make it match no id, which gives
// CLASS_E_CLASSNOTAVAILABLE and not the E_FAIL of an empty value. With the right id, the factory
// answers only for its own interfaces: asking it for the filter's gives E_NOINTERFACE.
TEST_F(DllEntryTest, AnswersForTheConfiguredAndOtherIdsAndInterfaces) {
    struct Case {
        const char* name;
        const wchar_t* text;
        const GUID* clsid;
        const IID* iid;
        HRESULT expected;
    };
    const Case cases[] = {
        {"factory", L"22B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C502", &kNetId, &IID_IClassFactory, S_OK},
        {"unknown", L"22B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C502", &kNetId, &IID_IUnknown, S_OK},
        {"lower case", L"22b2c3d4-e5f6-a7b8-c9d0-e1f2a3b4c502", &kNetId, &IID_IClassFactory, S_OK},
        {"longer text", L"22B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C502-ignored", &kNetId,
         &IID_IClassFactory, S_OK},
        {"braces", L"{22B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C502}", &kNetId, &IID_IClassFactory,
         CLASS_E_CLASSNOTAVAILABLE},
        {"only 8 characters", L"22B2C3D4", &kNetId, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        {"other id", L"22B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C502", &kUsbId, &IID_IClassFactory,
         CLASS_E_CLASSNOTAVAILABLE},
        {"filter interface", L"22B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C502", &kNetId, &IID_IWiaImageFilter,
         E_NOINTERFACE},
        {"stream interface", L"22B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C502", &kNetId, &IID_IStream,
         E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFilterClassId(L"NET", c.text)) << c.name;
        void* out = kSentinelPointer;
        EXPECT_HR_EQ(Get(*c.clsid, *c.iid, &out), c.expected) << c.name;
        if (c.expected == S_OK) {
            ASSERT_NE(out, nullptr) << c.name;
            EXPECT_HR_EQ(module_->canUnloadNow(), S_FALSE) << c.name;
            // The raw pointer owns a reference; without this Release the check at the end of the
            // loop would still find the module in use.
            static_cast<IUnknown*>(out)->Release();
        } else {
            EXPECT_EQ(out, nullptr) << c.name;
        }
        EXPECT_HR_EQ(module_->canUnloadNow(), S_OK) << c.name;
    }
}

TEST_F(DllEntryTest, TheFactoryThroughItsInterface) {
    ASSERT_TRUE(WriteFilterClassId(L"NET", ClassIdText(kNetId)));
    ComPtr<IClassFactory> factory;
    ASSERT_HR_EQ(Get(kNetId, IID_IClassFactory, factory.put_void()), S_OK);

    // The factory's answers are fixed, 2 from AddRef and 1 from Release, whatever the real count.
    // That count runs 1, 2, 1, 0 and back to 1 here, and only canUnloadNow shows it.
    EXPECT_EQ(factory->AddRef(), 2u);
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(factory->Release(), 1u);  // the count is now 0, and the answer still 1
    EXPECT_HR_EQ(module_->canUnloadNow(), S_OK);
    // Using the factory at count 0 works because it is not destroyed there. This call also
    // restores the reference that the smart pointer will release later.
    EXPECT_EQ(factory->AddRef(), 2u);
    EXPECT_HR_EQ(module_->canUnloadNow(), S_FALSE);

    void* out = kSentinelPointer;
    EXPECT_HR_EQ(factory->QueryInterface(IID_IStream, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_HR_EQ(factory->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    ComPtr<IUnknown> same;
    ASSERT_HR_EQ(factory->QueryInterface(IID_IUnknown, same.put_void()), S_OK);
    // COM identity: asking for IUnknown must lead back to the same object.
    EXPECT_EQ(static_cast<void*>(same.get()), static_cast<void*>(factory.get()));
    same.reset();

    EXPECT_HR_EQ(factory->LockServer(TRUE), S_OK);
    factory.reset();
    EXPECT_HR_EQ(module_->canUnloadNow(), S_FALSE);  // the lock alone keeps the module
    // The lock outlived the pointer that set it, so a fresh factory is fetched to undo it. An
    // unmatched lock would fail the unload check in TearDown.
    ASSERT_HR_EQ(Get(kNetId, IID_IClassFactory, factory.put_void()), S_OK);
    EXPECT_HR_EQ(factory->LockServer(FALSE), S_OK);

    out = kSentinelPointer;
    // Any non-null outer object asks for aggregation; the factory itself serves as one here.
    EXPECT_HR_EQ(factory->CreateInstance(factory.get(), IID_IWiaImageFilter, &out),
                 CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_HR_EQ(factory->CreateInstance(nullptr, IID_IWiaImageFilter, nullptr), E_POINTER);
    out = kSentinelPointer;
    EXPECT_HR_EQ(factory->CreateInstance(nullptr, IID_IStream, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    ComPtr<IWiaImageFilter> filter;
    ASSERT_HR_EQ(factory->CreateInstance(nullptr, IID_IWiaImageFilter, filter.put_void()), S_OK);
    // With the factory released and the lock undone, the filter alone must keep the module loaded.
    factory.reset();
    EXPECT_HR_EQ(module_->canUnloadNow(), S_FALSE);  // the filter object
    EXPECT_EQ(filter->AddRef(), 2u);
    EXPECT_EQ(filter->Release(), 1u);
    filter.reset();
}

// Nothing is remembered between calls: once the file names the other id, the first is refused and
// the other accepted. With the file gone, even the id accepted a moment before gives E_FAIL.
TEST_F(DllEntryTest, AChangedConfigurationTakesEffectAtTheNextCall) {
    ASSERT_TRUE(WriteFilterClassId(L"NET", ClassIdText(kNetId)));
    ComPtr<IClassFactory> factory;
    EXPECT_HR_EQ(Get(kNetId, IID_IClassFactory, factory.put_void()), S_OK);
    ASSERT_TRUE(WriteFilterClassId(L"NET", ClassIdText(kUsbId)));
    EXPECT_HR_EQ(Get(kNetId, IID_IClassFactory, factory.put_void()), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_HR_EQ(Get(kUsbId, IID_IClassFactory, factory.put_void()), S_OK);
    factory.reset();
    RemoveConfig(L"NET");
    void* out = kSentinelPointer;
    EXPECT_HR_EQ(Get(kUsbId, IID_IClassFactory, &out), E_FAIL);
    EXPECT_EQ(out, kSentinelPointer);
}

}  // namespace
