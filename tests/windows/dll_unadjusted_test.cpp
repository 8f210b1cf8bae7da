// Through the real module under Wine: pages the filter does not adjust (refused by the engine
// or the platform's decoder, empty, incomplete, jammed, of a format the filter does not list)
// reach the application byte for byte as the driver wrote them, with S_OK for the driver, and
// the next page of the same transfer is adjusted; a feeder batch with several of them between
// normal pages; and application streams that hold bytes of their own, take two pages, or
// refuse Seek end up holding their bytes followed by every page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/faulty_stream.h"
#include "tests/support/page_batch.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/support/unadjusted_pages.h"
#include "tests/windows/dll_fixture.h"

using namespace dll_tests;
using unadjusted_pages::kBrightness;
using unadjusted_pages::kContrast;
using unadjusted_pages::NormalPage;
using unadjusted_pages::OwnBytes;
using unadjusted_pages::Page;
using unadjusted_pages::PageNamed;

namespace {

class DllUnadjustedTest : public DllAcquisitionTest {
  protected:
    // What the module makes of a normal page on its own: the adjusted file.
    std::vector<uint8_t> Adjusted(const std::vector<uint8_t>& page) {
        std::vector<uint8_t> file = Acquire(kBrightness, kContrast, page);
        app_->ForgetStreams();
        return file;
    }

    // Starts the download of a batch: one InitializeFilter for all its pages.
    void BeginBatch() {
        item_->SetScanItem(kBrightness, kContrast);
        ASSERT_HR_EQ(filter_->InitializeFilter(item_.get(), app_.get()), S_OK);
        ASSERT_HR_EQ(filter_->QueryInterface(IID_IWiaTransferCallback, driverSide_.put_void()),
                     S_OK);
    }

    // One page of the batch; what the driver was told of its end of stream.
    template <class... Args>
    HRESULT Send(const Args&... args) {
        const DriverResult result = SendPage(driverSide_.get(), item_.get(), args...);
        EXPECT_HR_EQ(result.getNextStream, S_OK);
        EXPECT_HR_EQ(result.writeFailure, S_OK);
        EXPECT_TRUE(result.endOfStreamSent);
        return result.endOfStreamAnswer;
    }
    void ExpectReceived(const std::vector<uint8_t>& expected, const std::string& what) {
        ::ExpectReceived(*app_.get(), expected, what);
    }

    void TearDown() override {
        driverSide_.reset();
        app_->HandOut(nullptr);
        DllAcquisitionTest::TearDown();
    }

    ComPtr<IWiaTransferCallback> driverSide_;
};

class DllUnadjustedPage : public DllUnadjustedTest, public ::testing::WithParamInterface<Page> {};

TEST_P(DllUnadjustedPage, ArrivesAsWrittenAndTheNextPageIsAdjusted) {
    const Page& page = GetParam();
    const std::vector<uint8_t> next = NormalPage(1);
    const std::vector<uint8_t> adjusted = Adjusted(next);
    ASSERT_FALSE(adjusted.empty());
    ASSERT_NE(adjusted, next);
    BeginBatch();
    EXPECT_HR_EQ(Send(page), S_OK);
    ExpectReceived(page.bytes, page.name);
    EXPECT_HR_EQ(Send(next), S_OK);
    ExpectReceived(adjusted, "the next page");
}

TEST_P(DllUnadjustedPage, PreviewArrivesAsGiven) {
    const Page& page = GetParam();
    if (page.endStatus != 0)
        GTEST_SKIP() << "a preview has no end of stream";
    item_->SetScanItem(kBrightness, kContrast);
    ASSERT_HR_EQ(filter_->InitializeFilter(item_.get(), app_.get()), S_OK);
    ComPtr<FakeItem> child = PreviewItem(kBrightness, kContrast, {1, 1, 5, 4});
    ComPtr<IStream> input = StreamWithBytes(page.bytes);
    ASSERT_TRUE(input);
    EXPECT_HR_EQ(filter_->FilterPreviewImage(0, child.get(), {0, 0, 7, 5}, input.get()), S_OK);
    ASSERT_NE(app_->LastStream(), nullptr);
    EXPECT_BYTES_EQ(StreamBytes(app_->LastStream()), page.bytes);
    input.reset();
    EXPECT_EQ(child->References(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Pages, DllUnadjustedPage, ::testing::ValuesIn(unadjusted_pages::Pages()),
                         unadjusted_pages::PageName);

TEST_F(DllUnadjustedTest, FeederBatchAdjustsThePagesAfterUnadjustedOnes) {
    const char* const between[] = {"not_a_bitmap", "empty", "paper_jam", "decoder_refuses",
                                   "vendor_jpeg"};
    std::vector<std::vector<uint8_t>> adjusted;
    for (int n = 0; n <= 5; ++n)
        adjusted.push_back(Adjusted(NormalPage(n)));
    BeginBatch();
    int n = 0;
    for (const char* name : between) {
        EXPECT_HR_EQ(Send(NormalPage(n)), S_OK) << "page " << n;
        ExpectReceived(adjusted[n], "normal page " + std::to_string(n));
        ++n;
        const Page& page = PageNamed(name);
        EXPECT_HR_EQ(Send(page), S_OK) << name;
        ExpectReceived(page.bytes, name);
    }
    EXPECT_HR_EQ(Send(NormalPage(n)), S_OK);
    ExpectReceived(adjusted[n], "the last page");
}

// ---- where the file goes in the application's stream --------------------------------------

struct StreamCase {
    const char* name;
    bool adjusted;
};

class DllApplicationStreams : public DllUnadjustedTest,
                              public ::testing::WithParamInterface<StreamCase> {
  protected:
    std::vector<uint8_t> PageBytes(int n) const {
        return GetParam().adjusted ? NormalPage(n) : PageNamed("not_a_bitmap").bytes;
    }
    std::vector<uint8_t> Expected(int n) {
        return GetParam().adjusted ? Adjusted(NormalPage(n)) : PageBytes(n);
    }
};

TEST_P(DllApplicationStreams, AfterTheApplicationsOwnBytes) {
    const std::vector<uint8_t> file = Expected(0);
    const std::vector<uint8_t> own = OwnBytes(16);
    ComPtr<IStream> stream = StreamWithBytes(own);
    ASSERT_HR_EQ(SeekTo(stream.get(), own.size()), S_OK);
    app_->HandOut(stream.get());
    BeginBatch();
    EXPECT_HR_EQ(Send(PageBytes(0)), S_OK);
    std::vector<uint8_t> expected = own;
    expected.insert(expected.end(), file.begin(), file.end());
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), expected);
    EXPECT_EQ(app_->Messages().back().params.ulTransferredBytes, file.size());
}

TEST_P(DllApplicationStreams, SharedByTwoPages) {
    std::vector<uint8_t> expected = Expected(0);
    const std::vector<uint8_t> second = Expected(1);
    expected.insert(expected.end(), second.begin(), second.end());
    ComPtr<IStream> stream = EmptyStream();
    app_->HandOut(stream.get());
    BeginBatch();
    EXPECT_HR_EQ(Send(PageBytes(0)), S_OK);
    EXPECT_HR_EQ(Send(PageBytes(1)), S_OK);
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), expected);
    EXPECT_EQ(app_->Messages().back().params.ulTransferredBytes, second.size());
}

TEST_P(DllApplicationStreams, RefusingSeek) {
    const std::vector<uint8_t> file = Expected(0);
    ComPtr<FaultyStream> stream = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(stream);
    stream->FailNth(StreamOp::Seek, 1, STG_E_INVALIDFUNCTION, true);
    app_->HandOut(stream.get());
    BeginBatch();
    EXPECT_HR_EQ(Send(PageBytes(0)), S_OK);
    EXPECT_BYTES_EQ(StreamBytes(stream->inner()), file);
    EXPECT_EQ(app_->Messages().back().params.ulTransferredBytes, file.size());
}

INSTANTIATE_TEST_SUITE_P(Pages, DllApplicationStreams,
                         ::testing::Values(StreamCase{"Adjusted", true},
                                           StreamCase{"DeliveredAsWritten", false}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
