// TIFF items through the filter, in both builds: with brightness or contrast set the file is
// buffered as the driver writes it (the application told 0 bytes meanwhile) and adjusted at its
// end of stream, every page, into exactly what the TIFF form makes of it, the size told; with
// both settings 0 it passes through as it arrives; a TIFF preview reaches the application as
// given, with one trace line. (A TIFF item the form refuses, and a bitmap item holding a TIFF
// file, are rows of tests/support/unadjusted_pages.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/adjustment.h"
#include "engine/tiff/tiff_page.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/test_printers.h"
#include "tests/tiff/tiff_test_files.h"
#include "tools/common/simulated_driver.h"

namespace {

// Two grey pages of 16 x 8, little-endian, uncompressed: a few hundred bytes, sent in chunks
// of 64.
std::vector<uint8_t> TwoPageTiff() {
    TestTiff tiff;
    tiff.Add(TestGreyPage());
    TestTiffPage second = TestGreyPage(24, 12);
    second.strips = TestTiffStrips(TestTiffRows(24, 12, 7), 24, 4);
    tiff.Add(second);
    return tiff.Build();
}

// What the TIFF form writes for `file`: the expected content of the application's stream.
std::vector<uint8_t> TiffFormResult(const std::vector<uint8_t>& file, LONG brightness,
                                    LONG contrast) {
    ComPtr<IStream> destination = EmptyStream();
    const PageAnswer answer = AdjustTiffPage(file.data(), file.size(), destination.get(),
                                             Adjustment(brightness, contrast));
    EXPECT_TRUE(answer.IsAdjusted()) << (answer.check ? answer.check : "failed");
    return StreamBytes(destination.get());
}

simulated::DriverOptions TiffChunksOf64() {
    simulated::DriverOptions options;
    options.chunkBytes = 64;
    return options;
}

using TiffTransferTest = TraceCatchingAcquisitionTest;

TEST_F(TiffTransferTest, ATiffItemIsAdjustedEveryPageAtTheEndOfStreamWithZeroToldMeanwhile) {
    const std::vector<uint8_t> file = TwoPageTiff();
    const std::vector<uint8_t> expected = TiffFormResult(file, 150, 300);
    ASSERT_NE(expected, file);
    Initialise(150, 300);
    item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_TIFF);
    const simulated::TransferRecord run =
        simulated::RunDriverTransfer(AsCallback(filter.get()), file, TiffChunksOf64());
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
}

TEST_F(TiffTransferTest, BothSettingsZeroPassTheTiffThroughUnbuffered) {
    Initialise(0, 0);
    item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_TIFF);
    const std::vector<uint8_t> file = TwoPageTiff();
    const simulated::TransferRecord run =
        simulated::RunDriverTransfer(AsCallback(filter.get()), file, TiffChunksOf64());
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), file);
    // The driver's own counts, as they arrive.
    EXPECT_EQ(app->Messages().front().params.ulTransferredBytes, 64u);
    EXPECT_EQ(app->Messages().front().streamSize, 64u);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, file.size());
}

TEST_F(TiffTransferTest, ATiffPreviewArrivesAsGivenWithOneTraceLine) {
    Initialise(0, 0);
    ComPtr<FakeItem> child = MakePreviewChild(100, 200, 100, {0, 0, 16, 8});
    child->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_TIFF);
    const std::vector<uint8_t> file = TwoPageTiff();
    ComPtr<IStream> input = StreamWithBytes(file);
    CaughtTraceLines().clear();
    ASSERT_HR_EQ(filter->FilterPreviewImage(0, child.get(), RECT{0, 0, 16, 8}, input.get()), S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), file);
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
