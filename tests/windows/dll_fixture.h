// The fixture of the integration tests that drive the real module's filter object: the
// module staged and loaded as the USB variant's filter, one filter object from its class
// factory, and the WIA test doubles as item and application. At the end the module can be
// unloaded and every double holds only the test's own reference.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/wia_api.h"
#include "tests/doubles/fake_app_callback.h"
#include "tests/doubles/fake_item.h"
#include "tests/windows/loaded_module.h"
#include "tools/common/simulated_driver.h"

namespace dll_tests {

class DllAcquisitionTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // One image from the driver double through the filter, whatever the filter answers.
    simulated::TransferRecord Transfer(LONG brightness, LONG contrast,
                                       const std::vector<uint8_t>& file);
    // One image that must go through: the file the application got, whose size it was told.
    std::vector<uint8_t> Acquire(LONG brightness, LONG contrast, const std::vector<uint8_t>& file);

    // A preview's child item with the given settings and scan area, at 100 dpi with room for
    // previews up to 8.5 x 11 inches.
    static ComPtr<FakeItem> PreviewItem(LONG brightness, LONG contrast, const RECT& area);

    // The item's transfer format in every Transfer (SetScanItem sets it to BMP).
    GUID format_ = WiaImgFmt_BMP;

    std::unique_ptr<LoadedModule> module_;
    ComPtr<IWiaImageFilter> filter_;
    ComPtr<FakeItem> item_;
    ComPtr<FakeAppCallback> app_;
};

}  // namespace dll_tests
