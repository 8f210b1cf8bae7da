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
        const simulated::TransferRecord result = SendPage(driverSide_.get(), item_.get(), args...);
        EXPECT_HR_EQ(result.getNextStream, S_OK);
        EXPECT_HR_EQ(result.writeFailure, S_OK);
        EXPECT_TRUE(result.endOfStreamSent);
        return result.endOfStreamAnswer;
    }
    void ExpectReceived(const std::vector<uint8_t>& expected, const std::string& what) {
        ::ExpectReceived(*app_.get(), expected, what);
    }

    // The batch begins (one InitializeFilter) with its first page, after the expected files
    // were made through the module.
    PageBatch Batch() {
        return {app_.get(),
                [this](const std::vector<uint8_t>& page) {
                    if (!driverSide_)
                        BeginBatch();
                    return Send(page);
                },
                [this](const Page& page) {
                    if (!driverSide_)
                        BeginBatch();
                    return Send(page);
                }};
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

INSTANTIATE_TEST_SUITE_P(Pages, DllUnadjustedPage, ::testing::ValuesIn(unadjusted_pages::Pages()),
                         unadjusted_pages::PageName);

class DllUnadjustedPreview : public DllUnadjustedTest,
                             public ::testing::WithParamInterface<Page> {};

TEST_P(DllUnadjustedPreview, ArrivesAsGiven) {
    const Page& page = GetParam();
    item_->SetScanItem(kBrightness, kContrast);
    ASSERT_HR_EQ(filter_->InitializeFilter(item_.get(), app_.get()), S_OK);
    ComPtr<FakeItem> child = PreviewItem(kBrightness, kContrast, {1, 1, 5, 4});
    ExpectPreviewArrivesAsGiven(filter_.get(), *app_.get(), child.get(), page.bytes);
    EXPECT_EQ(child->References(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Pages, DllUnadjustedPreview,
                         ::testing::ValuesIn(unadjusted_pages::PreviewPages()),
                         unadjusted_pages::PageName);

// An application stream whose first Write fails with one of the engine's own refusal codes
// and then recovers: a failure all the same, for both paths; a preview returns it.
class DllFailingApplicationWrite : public DllUnadjustedTest,
                                   public ::testing::WithParamInterface<HRESULT> {};

TEST_P(DllFailingApplicationWrite, StaysAFailureForEitherPath) {
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "24-bit page" : "8-bit page");
        driverSide_.reset();  // a new batch: the failure stops the adjusting of the one before
        ExpectFailedFirstWriteStaysAFailure(Batch(), AdjustablePage(colour), NormalPage(1),
                                            GetParam());
    }
}

TEST_P(DllFailingApplicationWrite, PreviewReturnsTheFailure) {
    item_->SetScanItem(kBrightness, kContrast);
    ASSERT_HR_EQ(filter_->InitializeFilter(item_.get(), app_.get()), S_OK);
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "24-bit preview" : "8-bit preview");
        ComPtr<FakeItem> child = PreviewItem(kBrightness, kContrast, {1, 1, 5, 4});
        ExpectPreviewWriteFailureReturned(filter_.get(), *app_.get(), child.get(),
                                          AdjustablePage(colour), GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(RefusalCodes, DllFailingApplicationWrite,
                         ::testing::ValuesIn(RefusalCodes()), RefusalCodeName);

TEST_F(DllUnadjustedTest, DriverCountingInItsRecordFinishes) {
    const std::vector<uint8_t> page = NormalPage(2);
    const std::vector<uint8_t> adjusted = Adjusted(page);
    BeginBatch();
    ExpectDriverCountingInItsRecordFinishes(driverSide_.get(), item_.get(), *app_.get(), page,
                                            adjusted);
}

TEST_F(DllUnadjustedTest, FeederBatchAdjustsThePagesAfterUnadjustedOnes) {
    const std::vector<const char*> between = {"not_a_bitmap", "empty", "paper_jam",
                                              "decoder_refuses", "vendor_jpeg"};
    std::vector<std::vector<uint8_t>> adjusted;
    for (size_t n = 0; n <= between.size(); ++n)
        adjusted.push_back(Adjusted(NormalPage(static_cast<int>(n))));
    ExpectFeederBatch(Batch(), between, adjusted);
}

// ---- where the file goes in the application's stream --------------------------------------

struct UnadjustedStreamCase {
    const char* name;
    bool adjusted;
};

void PrintTo(const UnadjustedStreamCase& c, std::ostream* out) {
    *out << c.name;
}

class DllApplicationStreams : public DllUnadjustedTest,
                              public ::testing::WithParamInterface<UnadjustedStreamCase> {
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
    ExpectAfterTheApplicationsOwnBytes(Batch(), PageBytes(0), file);
}

TEST_P(DllApplicationStreams, SharedByTwoPages) {
    const std::vector<uint8_t> first = Expected(0);
    const std::vector<uint8_t> second = Expected(1);
    ExpectSharedByTwoPages(Batch(), PageBytes(0), PageBytes(1), first, second);
}

TEST_P(DllApplicationStreams, RefusingSeek) {
    const std::vector<uint8_t> file = Expected(0);
    ExpectRefusingSeek(Batch(), PageBytes(0), file);
}

INSTANTIATE_TEST_SUITE_P(Pages, DllApplicationStreams,
                         ::testing::Values(UnadjustedStreamCase{"Adjusted", true},
                                           UnadjustedStreamCase{"DeliveredAsWritten", false}),
                         [](const ::testing::TestParamInfo<UnadjustedStreamCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
