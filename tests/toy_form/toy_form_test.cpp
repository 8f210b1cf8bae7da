// A form written only here plugs into the filter through its registration row: a toy page
// transferred in its item format is buffered and adjusted by its own entry, the size told is
// its own, and a page its check refuses reaches the application as the driver wrote it.
#include <gtest/gtest.h>

#include "tests/filter/filter_fixture.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/test_printers.h"
#include "tests/toy_form/toy_form.h"
#include "tools/common/simulated_driver.h"

namespace {

class ToyFormTest : public AcquisitionTest {
  protected:
    // Initialise's filter, created with the toy form registered, on a toy item.
    void InitialiseToy(LONG brightness, LONG contrast) {
        Initialise(brightness, contrast);
        filter = ImageFilter::Create(ToyFormList());
        ASSERT_HR_EQ(filter->InitializeFilter(item.get(), app.get()), S_OK);
        item->SetGuid(WIA_IPA_FORMAT, kToyItemFormat);
    }
};

std::vector<uint8_t> ToyPage(size_t samples) {
    std::vector<uint8_t> page = {'T', 'O', 'Y', '1'};
    for (size_t i = 0; i < samples; ++i)
        page.push_back(static_cast<uint8_t>(i * 7));
    return page;
}

TEST_F(ToyFormTest, APageInItsFormatIsAdjustedByItsEntry) {
    InitialiseToy(100, 0);
    // Two of the driver's 64 KiB chunks and a part: the buffer grows as they arrive.
    const std::vector<uint8_t> page = ToyPage(150000);
    std::vector<uint8_t> inverted = page;
    for (size_t i = 4; i < inverted.size(); ++i)
        inverted[i] = static_cast<uint8_t>(255 - inverted[i]);
    const simulated::TransferRecord run =
        simulated::RunDriverTransfer(AsCallback(filter.get()), page);
    EXPECT_HR_EQ(run.getNextStream, S_OK);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), inverted);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, page.size());
    EXPECT_FALSE(filter->IsStopped());
}

TEST_F(ToyFormTest, APageItsCheckRefusesArrivesAsWritten) {
    InitialiseToy(100, 0);
    std::vector<uint8_t> page = ToyPage(1000);
    page[0] = 'X';
    const simulated::TransferRecord run =
        simulated::RunDriverTransfer(AsCallback(filter.get()), page);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), page);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, page.size());
}

TEST_F(ToyFormTest, TheRegisteredFormsStillServeTheirFormats) {
    InitialiseToy(100, 0);
    item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_BMP);
    const std::vector<uint8_t> page = test_bitmaps::GreyBitmap(
        30, 10, [](LONG x, LONG y) { return static_cast<uint8_t>(5 * x + y); });
    const simulated::TransferRecord run =
        simulated::RunDriverTransfer(AsCallback(filter.get()), page);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), EngineResult(page, 100, 0));
    // The list finds the toy form by its content and tool name too.
    const BYTE toy[] = {'T', 'O', 'Y', '1'};
    EXPECT_STREQ(ToyFormList().ForContent(toy, sizeof(toy))->name, "toy");
    EXPECT_STREQ(ToyFormList().ForToolName("toy")->name, "toy");
}

}  // namespace
