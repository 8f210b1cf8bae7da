// Pages the filter does not adjust reach the application as the driver wrote them, byte for
// byte, told their size, with S_OK for the driver, and stop nothing: the next page of the same
// transfer is adjusted. Previews likewise. Every file, adjusted or not, goes where the image
// begins in the application's stream: after the application's own bytes, after an earlier
// page, and into a stream that refuses Seek. Both builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/filter/filter_fixture.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/page_batch.h"
#include "tests/support/unadjusted_pages.h"

namespace {

using unadjusted_pages::kBrightness;
using unadjusted_pages::kContrast;
using unadjusted_pages::NormalPage;
using unadjusted_pages::OwnBytes;
using unadjusted_pages::Page;
using unadjusted_pages::PageNamed;

class UnadjustedDelivery : public AcquisitionTest {
  protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        Initialise(kBrightness, kContrast);
    }

    template <class... Args>
    simulated::TransferRecord Send(const Args&... args) {
        return SendPage(AsCallback(filter.get()), item.get(), args...);
    }
    void ExpectReceived(const std::vector<uint8_t>& expected, const std::string& what) {
        ::ExpectReceived(*app.get(), expected, what);
    }
    PageBatch Batch() {
        return {app.get(),
                [this](const std::vector<uint8_t>& page) { return Send(page).endOfStreamAnswer; },
                [this](const Page& page) { return Send(page).endOfStreamAnswer; }};
    }
};

class UnadjustedPage : public UnadjustedDelivery, public ::testing::WithParamInterface<Page> {};

TEST_P(UnadjustedPage, ArrivesAsWrittenAndTheNextPageIsAdjusted) {
    const Page& page = GetParam();
    const simulated::TransferRecord run = Send(page);
    ASSERT_HR_EQ(run.getNextStream, S_OK);
    EXPECT_HR_EQ(run.writeFailure, S_OK);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    ExpectReceived(page.bytes, page.name);
    EXPECT_FALSE(filter->IsStopped());

    const std::vector<uint8_t> next = NormalPage(1);
    EXPECT_HR_EQ(Send(next).endOfStreamAnswer, S_OK);
    ExpectReceived(EngineResult(next, kBrightness, kContrast), "the next page");
}

INSTANTIATE_TEST_SUITE_P(Pages, UnadjustedPage, ::testing::ValuesIn(unadjusted_pages::Pages()),
                         unadjusted_pages::PageName);

class UnadjustedPreview : public UnadjustedDelivery, public ::testing::WithParamInterface<Page> {};

TEST_P(UnadjustedPreview, ArrivesAsGiven) {
    const Page& page = GetParam();
    ComPtr<FakeItem> child = MakePreviewChild(kBrightness, kContrast, 100, {1, 1, 5, 4});
    ExpectPreviewArrivesAsGiven(filter.get(), *app.get(), child.get(), page.bytes);
    filter.reset();
    EXPECT_EQ(child->References(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Pages, UnadjustedPreview,
                         ::testing::ValuesIn(unadjusted_pages::PreviewPages()),
                         unadjusted_pages::PageName);

// An application stream whose first Write fails with one of the engine's own refusal codes
// and then recovers: a failure all the same (the driver is told it, the application 0 bytes,
// nothing is copied after it), for both paths; the next page follows the stop rule. A preview
// likewise returns the failure.
class FailingApplicationWrite : public UnadjustedDelivery,
                                public ::testing::WithParamInterface<HRESULT> {};

TEST_P(FailingApplicationWrite, StaysAFailureForEitherPath) {
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "24-bit page" : "8-bit page");
        Initialise(kBrightness, kContrast);
        ExpectFailedFirstWriteStaysAFailure(Batch(), AdjustablePage(colour), NormalPage(1),
                                            GetParam());
        EXPECT_TRUE(filter->IsStopped());
    }
}

TEST_P(FailingApplicationWrite, PreviewReturnsTheFailure) {
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "24-bit preview" : "8-bit preview");
        ComPtr<FakeItem> child = MakePreviewChild(kBrightness, kContrast, 100, {1, 1, 5, 4});
        ExpectPreviewWriteFailureReturned(filter.get(), *app.get(), child.get(),
                                          AdjustablePage(colour), GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(RefusalCodes, FailingApplicationWrite, ::testing::ValuesIn(RefusalCodes()),
                         RefusalCodeName);

// A driver that keeps its running count in its own record finishes the page, its record left
// as it passed it, and the application still sees the adjusted counts.
TEST_F(UnadjustedDelivery, DriverCountingInItsRecordFinishes) {
    const std::vector<uint8_t> page = NormalPage(2);
    ExpectDriverCountingInItsRecordFinishes(AsCallback(filter.get()), item.get(), *app.get(), page,
                                            EngineResult(page, kBrightness, kContrast));
}

// A feeder batch: one download, one stream per page, a refused, an empty, a jammed and a
// decoder-refused page among normal ones. Every page arrives; every normal page is adjusted.
TEST_F(UnadjustedDelivery, FeederBatchAdjustsThePagesAfterUnadjustedOnes) {
    const std::vector<const char*> between = {"not_a_bitmap", "empty", "paper_jam",
                                              "decoder_refuses", "four_bit"};
    std::vector<std::vector<uint8_t>> adjusted;
    for (size_t n = 0; n <= between.size(); ++n)
        adjusted.push_back(EngineResult(NormalPage(static_cast<int>(n)), kBrightness, kContrast));
    ExpectFeederBatch(Batch(), between, adjusted);
    EXPECT_EQ(app->Streams().size(), 2 * between.size() + 1);
    EXPECT_FALSE(filter->IsStopped());
}

// The application's own answer still stops adjusting for the rest of the batch: later pages
// arrive as the driver wrote them, none is dropped.
TEST_F(UnadjustedDelivery, ApplicationsAnswerStopsAdjustingButLosesNoPage) {
    for (HRESULT answer : {S_FALSE, E_ABORT}) {
        SCOPED_TRACE(test_printers::HResultText(answer));
        Initialise(kBrightness, kContrast);
        const std::vector<uint8_t> first = NormalPage(0);
        app->AnswerMessageAt(first.size() / 100 + 1, answer);  // the first end of stream
        EXPECT_HR_EQ(Send(first).endOfStreamAnswer, answer);
        ExpectReceived(EngineResult(first, kBrightness, kContrast), "the answered page");
        EXPECT_TRUE(filter->IsStopped());
        for (int n = 1; n <= 2; ++n) {
            const std::vector<uint8_t> later = NormalPage(n);
            EXPECT_HR_EQ(Send(later).endOfStreamAnswer, S_OK);
            ExpectReceived(later, "later page " + std::to_string(n));
        }
    }
}

// ---- where the file goes in the application's stream --------------------------------------

struct StreamCase {
    const char* name;
    bool adjusted;  // a normal page, or one delivered as written
};

void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.name;
}

class ApplicationStreams : public UnadjustedDelivery,
                           public ::testing::WithParamInterface<StreamCase> {
  protected:
    std::vector<uint8_t> Page(int n) const {
        return GetParam().adjusted ? NormalPage(n) : PageNamed("not_a_bitmap").bytes;
    }
    std::vector<uint8_t> Expected(const std::vector<uint8_t>& page) const {
        return GetParam().adjusted ? EngineResult(page, kBrightness, kContrast) : page;
    }
};

TEST_P(ApplicationStreams, AfterTheApplicationsOwnBytes) {
    ExpectAfterTheApplicationsOwnBytes(Batch(), Page(0), Expected(Page(0)));
}

// A stream longer than what the file takes from where it stands: the bytes after the file
// stay as they were.
TEST_P(ApplicationStreams, BytesAfterTheFileStay) {
    const std::vector<uint8_t> own = OwnBytes(20000);
    ComPtr<IStream> stream = StreamWithBytes(own);
    ASSERT_HR_EQ(SeekTo(stream.get(), 16), S_OK);
    app->HandOut(stream.get());
    const std::vector<uint8_t> page = Page(0);
    EXPECT_HR_EQ(Send(page).endOfStreamAnswer, S_OK);
    const std::vector<uint8_t> file = Expected(page);
    ASSERT_LT(16 + file.size(), own.size());
    std::vector<uint8_t> expected = own;
    std::copy(file.begin(), file.end(), expected.begin() + 16);
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), expected);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, file.size());
    app->HandOut(nullptr);
}

TEST_P(ApplicationStreams, SharedByTwoPages) {
    ExpectSharedByTwoPages(Batch(), Page(0), Page(1), Expected(Page(0)), Expected(Page(1)));
}

// A pipe or an upload: every Seek is refused.
TEST_P(ApplicationStreams, RefusingSeek) {
    ExpectRefusingSeek(Batch(), Page(0), Expected(Page(0)));
}

INSTANTIATE_TEST_SUITE_P(Pages, ApplicationStreams,
                         ::testing::Values(StreamCase{"Adjusted", true},
                                           StreamCase{"DeliveredAsWritten", false}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
