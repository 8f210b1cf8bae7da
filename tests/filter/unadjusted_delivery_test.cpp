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
    DriverResult Send(const Args&... args) {
        return SendPage(AsCallback(filter.get()), item.get(), args...);
    }
    void ExpectReceived(const std::vector<uint8_t>& expected, const std::string& what) {
        ::ExpectReceived(*app.get(), expected, what);
    }
};

class UnadjustedPage : public UnadjustedDelivery, public ::testing::WithParamInterface<Page> {};

TEST_P(UnadjustedPage, ArrivesAsWrittenAndTheNextPageIsAdjusted) {
    const Page& page = GetParam();
    const DriverResult run = Send(page);
    ASSERT_HR_EQ(run.getNextStream, S_OK);
    EXPECT_HR_EQ(run.writeFailure, S_OK);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    ExpectReceived(page.bytes, page.name);
    EXPECT_FALSE(filter->IsStopped());

    const std::vector<uint8_t> next = NormalPage(1);
    EXPECT_HR_EQ(Send(next).endOfStreamAnswer, S_OK);
    ExpectReceived(EngineResult(next, kBrightness, kContrast), "the next page");
}

TEST_P(UnadjustedPage, PreviewArrivesAsGiven) {
    const Page& page = GetParam();
    if (page.endStatus != 0)
        GTEST_SKIP() << "a preview has no end of stream";
    ComPtr<FakeItem> child = MakePreviewChild(kBrightness, kContrast, 100, {1, 1, 5, 4});
    ComPtr<IStream> input = StreamWithBytes(page.bytes);
    ASSERT_TRUE(input);
    EXPECT_HR_EQ(filter->FilterPreviewImage(0, child.get(), {0, 0, 7, 5}, input.get()), S_OK);
    ASSERT_NE(app->LastStream(), nullptr);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), page.bytes);
    input.reset();
    filter.reset();
    EXPECT_EQ(child->References(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Pages, UnadjustedPage, ::testing::ValuesIn(unadjusted_pages::Pages()),
                         unadjusted_pages::PageName);

// A feeder batch: one download, one stream per page, a refused, an empty, a jammed and a
// decoder-refused page among normal ones. Every page arrives; every normal page is adjusted.
TEST_F(UnadjustedDelivery, FeederBatchAdjustsThePagesAfterUnadjustedOnes) {
    const char* const between[] = {"not_a_bitmap", "empty", "paper_jam", "decoder_refuses",
                                   "four_bit"};
    int n = 0;
    for (const char* name : between) {
        const std::vector<uint8_t> normal = NormalPage(n++);
        EXPECT_HR_EQ(Send(normal).endOfStreamAnswer, S_OK) << "page " << n;
        ExpectReceived(EngineResult(normal, kBrightness, kContrast), "page " + std::to_string(n));
        const Page& page = PageNamed(name);
        EXPECT_HR_EQ(Send(page).endOfStreamAnswer, S_OK) << name;
        ExpectReceived(page.bytes, name);
    }
    const std::vector<uint8_t> last = NormalPage(n);
    EXPECT_HR_EQ(Send(last).endOfStreamAnswer, S_OK);
    ExpectReceived(EngineResult(last, kBrightness, kContrast), "the last page");
    EXPECT_EQ(app->Streams().size(), 2 * (sizeof between / sizeof between[0]) + 1);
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
    const std::vector<uint8_t> own = OwnBytes(16);
    ComPtr<IStream> stream = StreamWithBytes(own);
    ASSERT_HR_EQ(SeekTo(stream.get(), own.size()), S_OK);
    app->HandOut(stream.get());
    const std::vector<uint8_t> page = Page(0);
    EXPECT_HR_EQ(Send(page).endOfStreamAnswer, S_OK);
    std::vector<uint8_t> expected = own;
    const std::vector<uint8_t> file = Expected(page);
    expected.insert(expected.end(), file.begin(), file.end());
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), expected);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, file.size());
    EXPECT_EQ(StreamPosition(stream.get()), expected.size());
    app->HandOut(nullptr);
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
    ComPtr<IStream> stream = EmptyStream();
    app->HandOut(stream.get());
    const std::vector<uint8_t> first = Page(0);
    const std::vector<uint8_t> second = Page(1);
    EXPECT_HR_EQ(Send(first).endOfStreamAnswer, S_OK);
    EXPECT_HR_EQ(Send(second).endOfStreamAnswer, S_OK);
    std::vector<uint8_t> expected = Expected(first);
    const std::vector<uint8_t> two = Expected(second);
    expected.insert(expected.end(), two.begin(), two.end());
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), expected);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, two.size());
    app->HandOut(nullptr);
}

// A pipe or an upload: every Seek is refused. The file arrives whole, without a Seek after the
// one that asked where the stream stands.
TEST_P(ApplicationStreams, RefusingSeek) {
    ComPtr<FaultyStream> stream = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(stream);
    stream->FailNth(StreamOp::Seek, 1, STG_E_INVALIDFUNCTION, true);
    app->HandOut(stream.get());
    const std::vector<uint8_t> page = Page(0);
    EXPECT_HR_EQ(Send(page).endOfStreamAnswer, S_OK);
    const std::vector<uint8_t> file = Expected(page);
    EXPECT_BYTES_EQ(StreamBytes(stream->inner()), file);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, file.size());
    EXPECT_LE(stream->Calls(StreamOp::Seek), 1);
    app->HandOut(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Pages, ApplicationStreams,
                         ::testing::Values(StreamCase{"Adjusted", true},
                                           StreamCase{"DeliveredAsWritten", false}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
