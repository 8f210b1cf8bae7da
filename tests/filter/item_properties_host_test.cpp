// Host-only: the readers free every value they are handed (counted by the host's memory
// accounting) and report a string that cannot be copied as E_OUTOFMEMORY.
#include <gtest/gtest.h>

#include "filter/item_properties.h"
#include "platform/bstr.h"
#include "platform/host/fault_injection.h"
#include "tests/doubles/fake_item.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/test_printers.h"

class ItemPropertiesHostTest : public FaultSeamFixture<> {
  protected:
    ComPtr<FakeItem> item = FakeItem::Create();
};

TEST_F(ItemPropertiesHostTest, EveryValueIsFreedWhateverItsType) {
    item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_RAW);
    item->SetString(WIA_IPA_ITEM_NAME, L"Flatbed");
    item->SetValueOfType(WIA_IPS_XRES, VT_BSTR);
    item->SetValueOfType(WIA_IPA_FULL_ITEM_NAME, VT_CLSID);
    item->SetValueOfType(WIA_IPS_YRES, VT_BSTR);
    LONG value = 0;
    GUID guid = {};
    Bstr text;
    EXPECT_HR_EQ(ReadPropertyGuid(WIA_IPA_FORMAT, item.get(), &guid), S_OK);
    EXPECT_HR_EQ(ReadPropertyString(WIA_IPA_ITEM_NAME, item.get(), text.put()), S_OK);
    EXPECT_HR_EQ(ReadPropertyLong(WIA_IPS_XRES, item.get(), &value), DISP_E_TYPEMISMATCH);
    EXPECT_HR_EQ(ReadPropertyString(WIA_IPA_FULL_ITEM_NAME, item.get(), text.put()),
                 DISP_E_TYPEMISMATCH);
    EXPECT_HR_EQ(ReadPropertyGuid(WIA_IPS_YRES, item.get(), &guid), DISP_E_TYPEMISMATCH);
}

TEST_F(ItemPropertiesHostTest, StringThatCannotBeCopiedIsOutOfMemory) {
    item->SetString(WIA_IPA_ITEM_NAME, L"Flatbed");
    // The first allocation is the item's own value, the second the reader's copy.
    host_faults::FailNth(host_faults::Kind::SysAllocString, 2);
    BSTR text = reinterpret_cast<BSTR>(static_cast<uintptr_t>(0x10));
    EXPECT_HR_EQ(ReadPropertyString(WIA_IPA_ITEM_NAME, item.get(), &text), E_OUTOFMEMORY);
    EXPECT_EQ(text, nullptr);
}
