// The item property readers: values of the right type, missing properties, failing reads and
// values of another type than the property has.
#include <cwchar>

#include <gtest/gtest.h>

#include "filter/item_properties.h"
#include "platform/bstr.h"
#include "tests/doubles/fake_item.h"
#include "tests/support/test_printers.h"

namespace {

// Start value for the out parameter. No row yields it, so finding it after a call means the reader
// stored nothing.
const LONG kSentinel = 0x5A5A5A5A;
// Same role for GUIDs; it differs from WiaImgFmt_RAW, the one GUID these tests store.
const GUID kSentinelGuid = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
const PROPID kId = WIA_IPS_BRIGHTNESS;

// Each test starts with a new item and ends with a reference check. The table tests replace the
// item per row, so the check in TearDown sees just the last row's item.
class ItemPropertiesTest : public ::testing::Test {
  protected:
    void SetUp() override { item = FakeItem::Create(); }
    // The one reference is the fixture's own ComPtr; a reader that kept one of its own would make
    // this 2.
    void TearDown() override { EXPECT_EQ(item->References(), 1u); }
    ComPtr<FakeItem> item;
};

}  // namespace

TEST_F(ItemPropertiesTest, LongReader) {
    struct Case {
        const char* what;
        // A lambda without captures converts to this plain function pointer, so a row can name
        // constants such as kId but not the test's variables.
        void (*arrange)(FakeItem*);
        HRESULT expected;
        // What the out value holds after the call; kSentinel stands for "not written".
        LONG value;
    } cases[] = {
        {"present", [](FakeItem* i) { i->SetLong(kId, -250); }, S_OK, -250},
        {"missing reads as 0", [](FakeItem*) {}, S_FALSE, 0},
        {"failing read leaves the value", [](FakeItem* i) { i->FailProperty(kId, E_ACCESSDENIED); },
         E_ACCESSDENIED, kSentinel},
        {"a string is not a long", [](FakeItem* i) { i->SetValueOfType(kId, VT_BSTR); },
         DISP_E_TYPEMISMATCH, kSentinel},
        {"a GUID is not a long", [](FakeItem* i) { i->SetValueOfType(kId, VT_CLSID); },
         DISP_E_TYPEMISMATCH, kSentinel},
        {"an unsigned is not a long", [](FakeItem* i) { i->SetValueOfType(kId, VT_UI4); },
         DISP_E_TYPEMISMATCH, kSentinel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Values, injected failures and recorded reads live in the item, so a new one per row
        // keeps rows apart. The count of exactly one read below depends on it.
        item = FakeItem::Create();
        c.arrange(item.get());
        // Starting from 0 would hide whether the missing property is stored as 0 or merely left
        // alone.
        LONG value = kSentinel;
        EXPECT_HR_EQ(ReadPropertyLong(kId, item.get(), &value), c.expected);
        EXPECT_EQ(value, c.value);
        // Asserted, since indexing an empty list below would be undefined.
        ASSERT_EQ(item->Reads().size(), 1u);
        EXPECT_EQ(item->Reads()[0], kId);
    }
}

// Unlike the long reader, which stores 0 for a missing property, this one must leave the caller's
// GUID alone on S_FALSE.
TEST_F(ItemPropertiesTest, GuidReader) {
    const PROPID id = WIA_IPA_FORMAT;
    struct Case {
        const char* what;
        void (*arrange)(FakeItem*);
        HRESULT expected;
        // True if the call must replace the sentinel with WiaImgFmt_RAW, false if the sentinel
        // must survive.
        bool stored;
    } cases[] = {
        {"present", [](FakeItem* i) { i->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_RAW); }, S_OK, true},
        {"missing leaves the value", [](FakeItem*) {}, S_FALSE, false},
        {"failing read", [](FakeItem* i) { i->FailProperty(WIA_IPA_FORMAT, E_FAIL); }, E_FAIL,
         false},
        {"a null GUID pointer", [](FakeItem* i) { i->SetNullGuid(WIA_IPA_FORMAT); },
         DISP_E_TYPEMISMATCH, false},
        {"a long is not a GUID", [](FakeItem* i) { i->SetValueOfType(WIA_IPA_FORMAT, VT_I4); },
         DISP_E_TYPEMISMATCH, false},
        {"a string is not a GUID", [](FakeItem* i) { i->SetValueOfType(WIA_IPA_FORMAT, VT_BSTR); },
         DISP_E_TYPEMISMATCH, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item = FakeItem::Create();
        c.arrange(item.get());
        GUID value = kSentinelGuid;
        EXPECT_HR_EQ(ReadPropertyGuid(id, item.get(), &value), c.expected);
        EXPECT_EQ(value, c.stored ? WiaImgFmt_RAW : kSentinelGuid);
    }
}

TEST_F(ItemPropertiesTest, GuidReaderRefusesNullArgumentsWithoutReading) {
    // With a readable value in place, the null pointers are the sole reason for the refusals.
    item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_RAW);
    GUID value = {};
    EXPECT_HR_EQ(ReadPropertyGuid(WIA_IPA_FORMAT, item.get(), nullptr), E_INVALIDARG);
    EXPECT_HR_EQ(ReadPropertyGuid(WIA_IPA_FORMAT, nullptr, &value), E_INVALIDARG);
    // The second call had no item to read, so this speaks for the first: the out pointer is
    // checked before the property is fetched.
    EXPECT_TRUE(item->Reads().empty());
}

TEST_F(ItemPropertiesTest, StringReader) {
    const PROPID id = WIA_IPA_ITEM_NAME;
    // A marker that is compared but never dereferenced or freed. Null would not do, because null
    // is itself an expected result in some rows.
    BSTR const kUntouched = reinterpret_cast<BSTR>(static_cast<uintptr_t>(0x10));
    struct Case {
        const char* what;
        void (*arrange)(FakeItem*);
        HRESULT expected;
        const wchar_t* text;  // expected string; null: a null result
        bool untouched;       // the out value is left as it was
    } cases[] = {
        {"present", [](FakeItem* i) { i->SetString(WIA_IPA_ITEM_NAME, L"Flatbed"); }, S_OK,
         L"Flatbed", false},
        {"empty string", [](FakeItem* i) { i->SetString(WIA_IPA_ITEM_NAME, L""); }, S_OK, L"",
         false},
        {"missing", [](FakeItem*) {}, E_OUTOFMEMORY, nullptr, false},
        {"null string pointer", [](FakeItem* i) { i->SetNullString(WIA_IPA_ITEM_NAME); },
         E_OUTOFMEMORY, nullptr, false},
        {"failing read", [](FakeItem* i) { i->FailProperty(WIA_IPA_ITEM_NAME, E_ACCESSDENIED); },
         E_ACCESSDENIED, nullptr, true},
        {"a long is not a string", [](FakeItem* i) { i->SetValueOfType(WIA_IPA_ITEM_NAME, VT_I4); },
         DISP_E_TYPEMISMATCH, nullptr, true},
        {"a GUID is not a string",
         [](FakeItem* i) { i->SetValueOfType(WIA_IPA_ITEM_NAME, VT_CLSID); }, DISP_E_TYPEMISMATCH,
         nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item = FakeItem::Create();
        c.arrange(item.get());
        // A raw BSTR, not an owning wrapper: in the untouched rows it still holds the marker,
        // which must not reach SysFreeString.
        BSTR value = kUntouched;
        EXPECT_HR_EQ(ReadPropertyString(id, item.get(), &value), c.expected);
        // Tested first because the untouched rows have a null text too and would otherwise be
        // taken for null results.
        if (c.untouched) {
            EXPECT_EQ(value, kUntouched);
        } else if (!c.text) {
            // The call failed with E_OUTOFMEMORY, yet the marker must have been overwritten with
            // null.
            EXPECT_EQ(value, nullptr);
        } else {
            // An empty string must come back as a real BSTR of length 0, not as null, although
            // SysStringLen gives 0 for both.
            ASSERT_NE(value, nullptr);
            EXPECT_STREQ(value, c.text);
            // The comparison above stops at the terminator; this checks the BSTR's stored length,
            // 7 for "Flatbed" and 0 for the empty string.
            EXPECT_EQ(SysStringLen(value), std::wcslen(c.text));
            SysFreeString(value);
        }
    }
}

TEST_F(ItemPropertiesTest, ReadersNeitherTakeNorGiveReferences) {
    // The property is a long, so the first reader succeeds while the GUID and string readers meet
    // a wrong type. Both outcomes must leave the count alone, hence the ignored results.
    item->SetLong(kId, 1);
    LONG value = 0;
    GUID guid = {};
    Bstr text;
    ReadPropertyLong(kId, item.get(), &value);
    ReadPropertyGuid(kId, item.get(), &guid);
    ReadPropertyString(kId, item.get(), text.put());
    EXPECT_EQ(item->References(), 1u);
}
