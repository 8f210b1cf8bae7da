// JPEG and EXIF items through the filter, in both builds: with brightness or contrast set the
// page is buffered as the driver writes it (the application told 0 bytes meanwhile) and
// adjusted at its end of stream into exactly what the JPEG form makes of it, the size told;
// with both settings 0 it passes through as it arrives; a JPEG preview reaches the
// application as given, with one trace line. (Pages the JPEG form refuses, and a bitmap item
// holding a JPEG file, are rows of tests/support/unadjusted_pages.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/adjustment.h"
#include "engine/jpeg/jpeg_page.h"
#include "tests/filter/filter_fixture.h"
#include "tests/jpeg/jpeg_builder.h"
#include "tests/support/test_printers.h"
#include "tools/common/simulated_driver.h"

namespace {

// A 4:2:0 colour page of 3 x 2 MCUs: a few hundred bytes, sent in chunks of 64.
std::vector<uint8_t> ColourJpegPage() {
    return BuildColourJpeg420(45, 29);
}

// What the JPEG form writes for `file`: the expected content of the application's stream.
std::vector<uint8_t> JpegFormResult(const std::vector<uint8_t>& file, LONG brightness,
                                    LONG contrast) {
    ComPtr<IStream> destination = EmptyStream();
    const PageAnswer answer = AdjustJpegPage(file.data(), file.size(), destination.get(),
                                             Adjustment(brightness, contrast));
    EXPECT_TRUE(answer.IsAdjusted()) << (answer.check ? answer.check : "failed");
    return StreamBytes(destination.get());
}

simulated::DriverOptions ChunksOf64() {
    simulated::DriverOptions options;
    options.chunkBytes = 64;
    return options;
}

using JpegTransferTest = TraceCatchingAcquisitionTest;

TEST_F(JpegTransferTest, JpegAndExifItemsAreAdjustedAtTheEndOfStreamWithZeroToldMeanwhile) {
    const std::vector<uint8_t> page = ColourJpegPage();
    const std::vector<uint8_t> expected = JpegFormResult(page, 150, 300);
    ASSERT_NE(expected, page);
    for (const GUID* format : {&WiaImgFmt_JPEG, &WiaImgFmt_EXIF}) {
        SCOPED_TRACE(format == &WiaImgFmt_JPEG ? "JPEG item" : "EXIF item");
        Initialise(150, 300);
        item->SetGuid(WIA_IPA_FORMAT, *format);
        const simulated::TransferRecord run =
            simulated::RunDriverTransfer(AsCallback(filter.get()), page, ChunksOf64());
        EXPECT_HR_EQ(run.getNextStream, S_OK);
        EXPECT_HR_EQ(run.writeFailure, S_OK);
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
        EXPECT_EQ(messages.back().streamSize, expected.size());
        filter.reset();
    }
}

TEST_F(JpegTransferTest, BothSettingsZeroPassThePageThroughUnbuffered) {
    Initialise(0, 0);
    item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_JPEG);
    const std::vector<uint8_t> page = ColourJpegPage();
    const simulated::TransferRecord run =
        simulated::RunDriverTransfer(AsCallback(filter.get()), page, ChunksOf64());
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), page);
    // The driver's own counts, as they arrive.
    EXPECT_EQ(app->Messages().front().params.ulTransferredBytes, 64u);
    EXPECT_EQ(app->Messages().front().streamSize, 64u);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, page.size());
}

TEST_F(JpegTransferTest, AJpegPreviewArrivesAsGivenWithOneTraceLine) {
    Initialise(0, 0);
    ComPtr<FakeItem> child = MakePreviewChild(100, 200, 100, {0, 0, 45, 29});
    child->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_JPEG);
    const std::vector<uint8_t> page = ColourJpegPage();
    ComPtr<IStream> input = StreamWithBytes(page);
    CaughtTraceLines().clear();
    ASSERT_HR_EQ(filter->FilterPreviewImage(0, child.get(), RECT{0, 0, 45, 29}, input.get()), S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), page);
    ASSERT_EQ(CaughtTraceLines().size(), 1u);
    const std::wstring& line = CaughtTraceLines()[0];
    EXPECT_NE(
        line.find(L"image delivered as written, not adjusted: the engine refuses the preview"),
        std::wstring::npos)
        << std::string(line.begin(), line.end());
    input.reset();
    filter.reset();
    EXPECT_EQ(child->References(), 1u);
}

}  // namespace
