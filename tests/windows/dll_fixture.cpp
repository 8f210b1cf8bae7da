/*
 * Runs an image through the filter of the loaded module, with test doubles standing for the item,
 * the application and the driver. SetUp stages the module and creates the filter; Transfer gives
 * it the item and application and lets the simulated driver write through it; Acquire checks that
 * transfer and returns the bytes the application received. TearDown then requires that no
 * references are left over.
 */
#include "tests/windows/dll_fixture.h"
#include "tests/support/test_printers.h"

#include <utility>

#include "tests/support/stream_helpers.h"

namespace dll_tests {

namespace {

const GUID kFilterId = {
    0x3C1A0F00, 0x77AB, 0x4E21, {0x9A, 0x10, 0x5B, 0x6C, 0x7D, 0x8E, 0x9F, 0x03}};

}  // namespace

// The class id must be on file before the factory is requested. The factory is released on return,
// leaving the filter as the one object that keeps the module in use.
void DllAcquisitionTest::SetUp() {
    ASSERT_TRUE(WriteFilterClassId(L"USB", ClassIdText(kFilterId)));
    module_.reset(new LoadedModule(StageModule(L"TamoScn_USB")));
    ASSERT_TRUE(module_->ok());
    ComPtr<IClassFactory> factory;
    ASSERT_HR_EQ(module_->getClassObject(kFilterId, IID_IClassFactory, factory.put_void()), S_OK);
    ASSERT_HR_EQ(factory->CreateInstance(nullptr, IID_IWiaImageFilter, filter_.put_void()), S_OK);
    item_ = FakeItem::Create();
    app_ = FakeAppCallback::Create();
}

// The order matters: the filter goes first, because its code lives in the module and it may still
// hold the item and the application. Only then can the counts be 1 and the module be unloaded and
// its file removed.
void DllAcquisitionTest::TearDown() {
    filter_.reset();
    if (module_) {
        EXPECT_HR_EQ(module_->canUnloadNow(), S_OK);
    }
    if (item_) {
        EXPECT_EQ(item_->References(), 1u);
    }
    if (app_) {
        EXPECT_EQ(app_->References(), 1u);
    }
    app_.reset();
    item_.reset();
    module_.reset();
    RemoveConfig(L"USB");
    RemoveStagedModules();
}

simulated::TransferRecord DllAcquisitionTest::Transfer(LONG brightness, LONG contrast,
                                                       const std::vector<uint8_t>& file) {
    // The settings are put on the item before InitializeFilter hands it to the filter.
    item_->SetScanItem(brightness, contrast);
    item_->SetGuid(WIA_IPA_FORMAT, format_);
    EXPECT_HR_EQ(filter_->InitializeFilter(item_.get(), app_.get()), S_OK);
    ComPtr<IWiaTransferCallback> driverSide;
    EXPECT_HR_EQ(filter_->QueryInterface(IID_IWiaTransferCallback, driverSide.put_void()), S_OK);
    simulated::DriverOptions options;
    options.chunkBytes = 100;  // many writes, as a driver sends its bands
    return simulated::RunDriverTransfer(driverSide.get(), file, options);
}

std::vector<uint8_t> DllAcquisitionTest::Acquire(LONG brightness, LONG contrast,
                                                 const std::vector<uint8_t>& file) {
    const simulated::TransferRecord result = Transfer(brightness, contrast, file);
    // EXPECT and not ASSERT, as GoogleTest's fatal checks need a function returning void. So the
    // code below has to cope with a missing stream or an empty message list itself.
    EXPECT_HR_EQ(result.getNextStream, S_OK);
    EXPECT_HR_EQ(result.writeFailure, S_OK);
    EXPECT_TRUE(result.endOfStreamSent);
    EXPECT_HR_EQ(result.endOfStreamAnswer, S_OK);
    if (!app_->LastStream())
        return {};
    std::vector<uint8_t> received = StreamBytes(app_->LastStream());
    // The application was told the size of what it received.
    EXPECT_FALSE(app_->Messages().empty());
    if (!app_->Messages().empty()) {
        const ReceivedMessage& last = app_->Messages().back();
        EXPECT_EQ(last.params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
        EXPECT_EQ(last.params.ulTransferredBytes, received.size());
    }
    return received;
}

ComPtr<FakeItem> DllAcquisitionTest::PreviewItem(LONG brightness, LONG contrast, const RECT& area) {
    return MakePreviewChild(brightness, contrast, 100, area);
}

}  // namespace dll_tests
