// PNG items through the filter, in both builds: with brightness or contrast set the page is
// buffered as the driver writes it (the application told 0 bytes meanwhile) and adjusted at its
// end of stream into exactly what the PNG form makes of it, its true size told; with both
// settings 0 it passes through as it arrives. (Pages the PNG form refuses, and a bitmap item
// holding a PNG file, are rows of tests/support/unadjusted_pages.cpp.)
#include <gtest/gtest.h>

#include <vector>

#include "engine/adjustment.h"
#include "engine/png/png_page.h"
#include "tests/filter/filter_fixture.h"
#include "tests/png/png_test_files.h"
#include "tools/common/simulated_driver.h"

namespace {

// A colour page of 40 x 12 with a pHYs and a tEXt chunk: about two kilobytes.
std::vector<uint8_t> ColourPngPage() {
    png_test::PageRecipe recipe;
    recipe.width = 40;
    recipe.height = 12;
    recipe.extra = {png_test::Chunk("pHYs", {0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23, 1}),
                    png_test::Chunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'p', 'a', 'g', 'e'})};
    return png_test::Page(recipe);
}

// What the PNG form writes for `file`: the expected content of the application's stream.
std::vector<uint8_t> PngFormResult(const std::vector<uint8_t>& file, LONG brightness,
                                   LONG contrast) {
    ComPtr<IStream> destination = EmptyStream();
    const PageAnswer answer = AdjustPngPage(file.data(), file.size(), destination.get(),
                                            Adjustment(brightness, contrast));
    EXPECT_TRUE(answer.IsAdjusted()) << (answer.check ? answer.check : "failed");
    return StreamBytes(destination.get());
}

simulated::DriverOptions PngChunksOf64() {
    simulated::DriverOptions options;
    options.chunkBytes = 64;
    return options;
}

class PngTransferTest : public AcquisitionTest {};

TEST_F(PngTransferTest, APngItemIsAdjustedAtTheEndOfStreamWithZeroToldMeanwhile) {
    const std::vector<uint8_t> page = ColourPngPage();
    const struct { LONG brightness, contrast; } settings[] = {{150, 300}, {-200, 100}, {0, -500}};
    for (const auto& s : settings) {
        SCOPED_TRACE(testing::Message()
                     << "brightness " << s.brightness << ", contrast " << s.contrast);
        const std::vector<uint8_t> expected = PngFormResult(page, s.brightness, s.contrast);
        ASSERT_NE(expected, page);
        Initialise(s.brightness, s.contrast);
        item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_PNG);
        const simulated::TransferRecord run =
            simulated::RunDriverTransfer(AsCallback(filter.get()), page, PngChunksOf64());
        EXPECT_HR_EQ(run.getNextStream, S_OK);
        EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
        EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), expected);
        const std::vector<ReceivedMessage>& messages = app->Messages();
        ASSERT_GE(messages.size(), 3u);
        for (size_t i = 0; i + 1 < messages.size(); ++i) {
            EXPECT_EQ(messages[i].params.lMessage, WIA_TRANSFER_MSG_STATUS) << "message " << i;
            EXPECT_EQ(messages[i].params.ulTransferredBytes, 0u) << "message " << i;
        }
        EXPECT_EQ(messages.back().params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
        EXPECT_EQ(messages.back().params.ulTransferredBytes, expected.size());
        filter.reset();
    }
}

TEST_F(PngTransferTest, BothSettingsZeroPassThePngPageThroughUnbuffered) {
    Initialise(0, 0);
    item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_PNG);
    const std::vector<uint8_t> page = ColourPngPage();
    const simulated::TransferRecord run =
        simulated::RunDriverTransfer(AsCallback(filter.get()), page, PngChunksOf64());
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), page);
    // The driver's own counts, as they arrive.
    EXPECT_EQ(app->Messages().front().params.ulTransferredBytes, 64u);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, page.size());
}

}  // namespace
