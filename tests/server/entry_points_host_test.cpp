// DllGetClassObject against configuration files of the test's own (host folder setting):
// the table of its answers with *ppv sentinels, and the module count back at its start.
#include "server/entry_points.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "filter/module_count.h"
#include "platform/com_ptr.h"
#include "platform/trace.h"
#include "platform/wia_api.h"
#include "tests/server/config_folder_host.h"
#include "tests/support/caught_trace.h"
#include "tests/support/sentinels.h"
#include "tests/support/test_printers.h"

namespace {

// Must stay the same id as the text in kConfig; if only one of them changed, the cases that expect
// S_OK would be answered with CLASS_E_CLASSNOTAVAILABLE.
const CLSID kConfigured = {
    0xA1B2C3D4, 0xE5F6, 0xA7B8, {0xC9, 0xD0, 0xE1, 0xF2, 0xA3, 0xB4, 0xC5, 0xD6}};
// Differs from kConfigured in the last byte only, 0xD7 against 0xD6, so a comparison that stops
// early would take it for the configured class.
const CLSID kOther = {0xA1B2C3D4, 0xE5F6, 0xA7B8, {0xC9, 0xD0, 0xE1, 0xF2, 0xA3, 0xB4, 0xC5, 0xD7}};
const char kConfig[] = "[General]\r\nCLSIDImageFilter=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6\r\n";

// Adds a balance check on the module count to the temporary configuration folder. The tests also
// expect S_OK from DllCanUnloadNow, which needs a count of zero, so a reference left behind by one
// test would disturb those that follow in the same process.
class EntryPointsHostTest : public ConfigFolderTest {
  protected:
    void SetUp() override {
        ConfigFolderTest::SetUp();
        startCount_ = g_moduleRefCount;
    }
    void TearDown() override {
        // A test's local ComPtr objects are gone by the time TearDown runs, so what they held has
        // already been given back when the counts are compared.
        EXPECT_EQ(g_moduleRefCount, startCount_);
        ConfigFolderTest::TearDown();
    }
    LONG startCount_ = 0;
};

// The failures fall into two groups. If no class id can be read the answer is E_FAIL and *ppv is
// left alone; once an id has been read, a wrong class or interface sets *ppv to null.
struct GetClassObjectCase {
    const char* name;
    const char* config;  // null: no file
    const CLSID* clsid;
    const IID* iid;
    HRESULT expected;
    bool touchesOut;  // false: *ppv keeps its sentinel
};

void PrintTo(const GetClassObjectCase& c, std::ostream* out) {
    *out << c.name << ": " << (*c.clsid == kConfigured ? "the configured class" : "another class")
         << ", " << test_printers::GuidName(*c.iid) << ", "
         << (c.config ? "a configuration file" : "no file") << "; expects "
         << test_printers::HResultText(c.expected)
         << (c.touchesOut ? ", *ppv written" : ", *ppv untouched");
}

class GetClassObjectTest : public EntryPointsHostTest,
                           public ::testing::WithParamInterface<GetClassObjectCase> {};

TEST_P(GetClassObjectTest, Answers) {
    const GetClassObjectCase& c = GetParam();
    if (c.config)
        WriteConfig("NET", c.config);
    // A non-null start value is needed to tell "set to null" from "not written".
    void* out = kSentinelPointer;
    EXPECT_HR_EQ(DllGetClassObject(*c.clsid, *c.iid, &out), c.expected);
    if (c.expected == S_OK) {
        ASSERT_NE(out, nullptr);
        // The pointer handed out counts as one use of the module, which is what holds off
        // unloading until the Release below.
        EXPECT_EQ(g_moduleRefCount, startCount_ + 1);
        EXPECT_HR_EQ(DllCanUnloadNow(), S_FALSE);
        // The factory answers 1 to Release whatever is still held, so this is not a remaining
        // count; the DllCanUnloadNow call after it shows that the reference is gone.
        EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 1u);
        EXPECT_HR_EQ(DllCanUnloadNow(), S_OK);
    } else if (c.touchesOut) {
        EXPECT_EQ(out, nullptr);
    } else {
        EXPECT_EQ(out, kSentinelPointer);
    }
}

// Cases with two faults fix the order of the tests. A wrong class with a wrong interface gives
// CLASS_E_CLASSNOTAVAILABLE, so the class is compared first; no file with a wrong interface gives
// E_FAIL, so the file comes before both. The value in braces is still read, but as a different id,
// hence "not available" instead of E_FAIL.
INSTANTIATE_TEST_SUITE_P(
    Table, GetClassObjectTest,
    ::testing::Values(
        GetClassObjectCase{"factory", kConfig, &kConfigured, &IID_IClassFactory, S_OK, true},
        GetClassObjectCase{"unknown", kConfig, &kConfigured, &IID_IUnknown, S_OK, true},
        GetClassObjectCase{"filter interface", kConfig, &kConfigured, &IID_IWiaImageFilter,
                           E_NOINTERFACE, true},
        GetClassObjectCase{"other class", kConfig, &kOther, &IID_IClassFactory,
                           CLASS_E_CLASSNOTAVAILABLE, true},
        GetClassObjectCase{"other class and interface", kConfig, &kOther, &IID_IStream,
                           CLASS_E_CLASSNOTAVAILABLE, true},
        GetClassObjectCase{"lower case configured",
                           "[General]\nCLSIDImageFilter=a1b2c3d4-e5f6-a7b8-c9d0-e1f2a3b4c5d6\n",
                           &kConfigured, &IID_IClassFactory, S_OK, true},
        GetClassObjectCase{"braces configured",
                           "[General]\nCLSIDImageFilter={A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6}\n",
                           &kConfigured, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE, true},
        GetClassObjectCase{"no file", nullptr, &kConfigured, &IID_IClassFactory, E_FAIL, false},
        GetClassObjectCase{"no key", "[General]\nCLSIDUSD=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6\n",
                           &kConfigured, &IID_IClassFactory, E_FAIL, false},
        GetClassObjectCase{"empty value", "[General]\nCLSIDImageFilter=\n", &kConfigured,
                           &IID_IClassFactory, E_FAIL, false},
        GetClassObjectCase{"no file, other interface", nullptr, &kConfigured, &IID_IStream, E_FAIL,
                           false}),
    test_printers::CaseName());

// The class id lookup's failures are traced once each, naming the step; a class handed out
// gives no line.
TEST_F(EntryPointsHostTest, LookupFailuresAreTracedOnce) {
    struct Case {
        const char* name;
        const char* config;
        const wchar_t* expected;  // null: no line
    } cases[] = {
        {"no file", nullptr, L"TAMOSCN_ImageFilter: class id lookup failed: 0x80004005 (E_FAIL)\n"},
        {"another class configured",
         "[General]\nCLSIDImageFilter=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D7\n",
         L"TAMOSCN_ImageFilter: class id lookup failed: 0x80040111 (CLASS_E_CLASSNOTAVAILABLE)\n"},
        {"the configured class", kConfig, nullptr},
    };
    // From here on the trace lines go to the list behind CaughtTraceLines, which the cases share.
    SetTraceSinkForTests(&CatchTraceLine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder; starting each without a file keeps the result independent of
        // their order.
        RemoveConfig("NET");
        if (c.config)
            WriteConfig("NET", c.config);
        // Drops the lines of the case before, so that the expected count of one refers to this
        // call alone.
        CaughtTraceLines().clear();
        ComPtr<IClassFactory> factory;
        // The result is left unchecked because only the trace is of interest here. A factory that
        // is handed out is released with the ComPtr at the end of the turn.
        DllGetClassObject(kConfigured, IID_IClassFactory, factory.put_void());
        if (c.expected) {
            ASSERT_EQ(CaughtTraceLines().size(), 1u);
            EXPECT_EQ(CaughtTraceLines()[0], c.expected);
        } else {
            EXPECT_TRUE(CaughtTraceLines().empty());
        }
    }
    // The sink outlives the test object, so it is taken out again before other tests run.
    SetTraceSinkForTests(nullptr);
}

TEST_F(EntryPointsHostTest, NullOutPointerComesBeforeTheMissingFile) {
    // No file exists yet, so testing the file first would give E_FAIL. The second call, with a
    // valid file, shows that the answer does not depend on it.
    EXPECT_HR_EQ(DllGetClassObject(kConfigured, IID_IClassFactory, nullptr), E_INVALIDARG);
    WriteConfig("NET", kConfig);
    EXPECT_HR_EQ(DllGetClassObject(kConfigured, IID_IClassFactory, nullptr), E_INVALIDARG);
}

TEST_F(EntryPointsHostTest, AChangedConfigurationTakesEffectAtTheNextCall) {
    WriteConfig("NET", kConfig);
    ComPtr<IClassFactory> factory;
    ASSERT_HR_EQ(DllGetClassObject(kConfigured, IID_IClassFactory, factory.put_void()), S_OK);
    // Gives the first reference back before the same variable receives another factory further
    // down.
    factory.reset();
    // The configured id now ends in D7, which is kOther: the class accepted a moment ago is
    // refused, and the other one is served.
    WriteConfig("NET", "[General]\nCLSIDImageFilter=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D7\n");
    void* out = kSentinelPointer;
    EXPECT_HR_EQ(DllGetClassObject(kConfigured, IID_IClassFactory, &out),
                 CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_HR_EQ(DllGetClassObject(kOther, IID_IClassFactory, factory.put_void()), S_OK);
    RemoveConfig("NET");
    // The refused call above set the variable to null, so the sentinel has to be laid again before
    // checking that E_FAIL leaves it untouched.
    out = kSentinelPointer;
    EXPECT_HR_EQ(DllGetClassObject(kOther, IID_IClassFactory, &out), E_FAIL);
    EXPECT_EQ(out, kSentinelPointer);
}

// Follows the module count through a client's whole use. Two factory pointers, a lock and a filter
// make 4; dropping the factory pointers leaves 2, dropping the filter 1. Fetching the factory
// again gives 2, unlocking 1, and the end of the block 0.
TEST_F(EntryPointsHostTest, WholeSequenceEndsWithTheModuleUnloadable) {
    WriteConfig("NET", kConfig);
    {
        ComPtr<IClassFactory> factory;
        ASSERT_HR_EQ(DllGetClassObject(kConfigured, IID_IClassFactory, factory.put_void()), S_OK);
        ComPtr<IClassFactory> second;
        // The pointer asked for as IUnknown is kept as an IClassFactory, which works because both
        // requests give the same address.
        ASSERT_HR_EQ(DllGetClassObject(kConfigured, IID_IUnknown, second.put_void()), S_OK);
        EXPECT_EQ(factory.get(), second.get());  // the one factory
        ASSERT_HR_EQ(factory->LockServer(TRUE), S_OK);
        ComPtr<IWiaImageFilter> filter;
        ASSERT_HR_EQ(factory->CreateInstance(nullptr, IID_IWiaImageFilter, filter.put_void()),
                     S_OK);
        factory.reset();
        second.reset();
        EXPECT_HR_EQ(DllCanUnloadNow(), S_FALSE);  // the filter object and the lock
        filter.reset();
        EXPECT_HR_EQ(DllCanUnloadNow(), S_FALSE);  // the lock
        // The lock outlives the pointer it was taken through, so a client that has let go of the
        // factory must fetch it again to unlock.
        ASSERT_HR_EQ(DllGetClassObject(kConfigured, IID_IClassFactory, factory.put_void()), S_OK);
        // The count does not reach zero here: the pointer just fetched is released only when the
        // block ends.
        ASSERT_HR_EQ(factory->LockServer(FALSE), S_OK);
    }
    EXPECT_HR_EQ(DllCanUnloadNow(), S_OK);
}

}  // namespace
