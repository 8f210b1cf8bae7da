// A page file that passes its form's buffer limit is not lost: what was buffered goes to the
// application's stream, the rest of the driver's data passes straight through, unadjusted, the
// application is told the true size, and one trace line says why. The forms are the registered
// ones with their limits lowered (CappedFormList), so that small pages pass them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/page_forms.h"
#include "platform/bstr.h"
#include "platform/stream_size.h"
#include "tests/filter/filter_fixture.h"
#include "tests/jpeg/jpeg_builder.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/malformed_bitmaps.h"
#include "tests/support/test_printers.h"
#include "tests/tiff/tiff_test_files.h"
#include "tests/toy_form/handed_over_checks.h"
#include "tests/toy_form/toy_form.h"
#include "tools/common/simulated_driver.h"

namespace {

// A grey bitmap of 40 x 30: about 2.3 KB.
std::vector<uint8_t> LimitGreyBitmap() {
    return test_bitmaps::GreyBitmap(
        40, 30, [](LONG x, LONG y) { return static_cast<uint8_t>(6 * x + 2 * y); });
}

// The same page as a MEMORYBMP item's DIB (no file header).
std::vector<uint8_t> LimitGreyDib() {
    return malformed_bitmaps::DibOf(LimitGreyBitmap());
}

// Two grey pages, the second of 48 x 20: about 1.5 KB.
std::vector<uint8_t> LimitTwoPageTiff() {
    TestTiff tiff;
    tiff.Add(TestGreyPage());
    TestTiffPage second = TestGreyPage(48, 20);
    second.strips = TestTiffStrips(TestTiffRows(48, 20, 3), 48, 4);
    tiff.Add(second);
    return tiff.Build();
}

std::vector<uint8_t> LimitColourJpeg() {
    return BuildColourJpeg420(64, 48);
}

struct LimitForm {
    const char* name;
    const GUID* itemFormat;
    std::vector<uint8_t> (*page)();
};

const LimitForm kLimitForms[] = {
    {"bitmap file", &WiaImgFmt_BMP, LimitGreyBitmap},
    {"DIB", &WiaImgFmt_MEMORYBMP, LimitGreyDib},
    {"TIFF", &WiaImgFmt_TIFF, LimitTwoPageTiff},
    {"JPEG", &WiaImgFmt_JPEG, LimitColourJpeg},
};

// What the page's registered form makes of it: the expected content of a page within the limit.
std::vector<uint8_t> FormMakes(const GUID& itemFormat, const std::vector<uint8_t>& file) {
    ComPtr<IStream> destination = EmptyStream();
    const PageAnswer answer =
        RegisteredPageForms()
            .ForItemFormat(itemFormat)
            ->adjust(file.data(), file.size(), destination.get(), Adjustment(100, 50));
    EXPECT_TRUE(answer.IsAdjusted()) << (answer.check ? answer.check : "failed");
    return StreamBytes(destination.get());
}

bool MentionsTheLimit(const std::wstring& line) {
    return line.find(L"the page passed the buffer's limit") != std::wstring::npos;
}

std::string Narrow(const std::wstring& line) {
    return std::string(line.begin(), line.end());
}

class PagePastLimitTest : public TraceCatchingAcquisitionTest {
  protected:
    // A filter whose forms have the buffer limit `limit`, on an item of `itemFormat`.
    void InitialiseCapped(ULONG64 limit, const GUID& itemFormat) {
        Initialise(100, 50);
        forms_.reset(new CappedFormList(limit));
        filter = ImageFilter::Create(forms_->Forms());
        ASSERT_HR_EQ(filter->InitializeFilter(item.get(), app.get()), S_OK);
        item->SetGuid(WIA_IPA_FORMAT, itemFormat);
        CaughtTraceLines().clear();
    }
    void TearDown() override {
        TraceCatchingAcquisitionTest::TearDown();  // the filter goes before its forms
        forms_.reset();
    }
    simulated::TransferRecord Send(const std::vector<uint8_t>& page, size_t chunk) {
        simulated::DriverOptions options;
        options.chunkBytes = chunk;
        return simulated::RunDriverTransfer(AsCallback(filter.get()), page, options);
    }
    // The stream the filter hands the driver for the item's page.
    ComPtr<IStream> DriversStream() {
        const Bstr name(L"Flatbed");
        const Bstr fullName(L"0000\\Root\\Flatbed");
        ComPtr<IStream> stream;
        EXPECT_HR_EQ(
            AsCallback(filter.get())->GetNextStream(0, name.get(), fullName.get(), stream.put()),
            S_OK);
        return stream;
    }
    static std::string Listing() {
        std::string all;
        for (const std::wstring& line : CaughtTraceLines())
            all += "  " + Narrow(line);
        return all.empty() ? "  (no line)\n" : all;
    }
    size_t LimitLines() const {
        return static_cast<size_t>(
            std::count_if(CaughtTraceLines().begin(), CaughtTraceLines().end(), MentionsTheLimit));
    }

  private:
    std::unique_ptr<CappedFormList> forms_;
};

// Each form, its limit met exactly, passed by one byte, passed half-way by 100-byte writes and
// passed by the driver's single write of the whole page: within the limit the page is adjusted;
// past it the application holds the driver's bytes, is told their size at the end of stream,
// and 0 on each status message until the page was handed over, the driver's count after.
TEST_F(PagePastLimitTest, APagePastTheLimitArrivesAsWrittenWithItsTrueSize) {
    struct LimitCase {
        const char* name;
        size_t limitLess;  // the limit is the page's size less this, or half of it (kHalf)
        size_t chunk;      // the driver's writes; 0: one write of the whole page
    };
    constexpr size_t kHalf = static_cast<size_t>(-1);
    const LimitCase cases[] = {
        {"limit met exactly", 0, 100},
        {"one byte past", 1, 100},
        {"half-way, in writes of 100", kHalf, 100},
        {"one write across the limit", kHalf, 0},
    };
    for (const LimitForm& form : kLimitForms) {
        const std::vector<uint8_t> page = form.page();
        for (const LimitCase& c : cases) {
            SCOPED_TRACE(testing::Message() << form.name << ", " << c.name << " (page of "
                                            << page.size() << " bytes)");
            const ULONG64 limit =
                c.limitLess == kHalf ? page.size() / 2 : page.size() - c.limitLess;
            const size_t chunk = c.chunk ? c.chunk : page.size();
            InitialiseCapped(limit, *form.itemFormat);
            const simulated::TransferRecord run = Send(page, chunk);
            EXPECT_HR_EQ(run.writeFailure, S_OK);
            EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
            EXPECT_FALSE(filter->IsStopped());
            const bool passes = page.size() > limit;
            const std::vector<uint8_t> expected = passes ? page : FormMakes(*form.itemFormat, page);
            EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), expected);

            const std::vector<ReceivedMessage>& messages = app->Messages();
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages.back().params.ulTransferredBytes, expected.size());
            EXPECT_EQ(messages.back().streamSize, expected.size());
            size_t written = 0;
            for (size_t i = 0; i + 1 < messages.size(); ++i) {
                written = std::min(written + chunk, page.size());
                const ULONG64 told = written > limit ? written : 0;
                EXPECT_EQ(messages[i].params.ulTransferredBytes, told) << "status message " << i;
            }
            EXPECT_EQ(CaughtTraceLines().size(), 1u) << Listing();
            EXPECT_EQ(LimitLines(), passes ? 1u : 0u);
            if (passes) {
                const std::wstring& line = CaughtTraceLines().back();
                const std::wstring bytes = std::to_wstring(limit) + L" bytes";
                EXPECT_NE(line.find(bytes), std::wstring::npos) << Narrow(line);
                EXPECT_NE(line.find(std::to_wstring(page.size()) + L" bytes"), std::wstring::npos)
                    << Narrow(line);
            }
        }
    }
}

// The application's stream failing while the buffered bytes are handed over (its first or
// second write of them): the driver's write receives the failure, the application is told the
// bytes its stream took, which are the start of the page, nothing more is written into it, and
// adjusting stops. A failure of the write after the hand-over is the application's stream's, as
// in pass-through: the driver receives it and ends the page with it.
TEST_F(PagePastLimitTest, AFailingApplicationStreamLosesNothingSilently) {
    const std::vector<uint8_t> page = test_bitmaps::GreyBitmap(
        300, 300, [](LONG x, LONG y) { return static_cast<uint8_t>(x + 3 * y); });
    constexpr ULONG64 kLimit = 80000;  // 8 of the driver's writes of 10,000 are buffered
    constexpr size_t kFlushed = 80000;
    const struct {
        const char* name;
        int failingWrite;       // of the application's stream
        bool filtersFailure;    // the hand-over's: the end of stream answers it
        size_t heldAfterwards;  // the bytes the application's stream holds
    } cases[] = {
        {"the hand-over's first write", 1, true, 0},
        {"the hand-over's second write", 2, true, 64 * 1024},
        {"the first write after the hand-over", 3, false, kFlushed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InitialiseCapped(kLimit, WiaImgFmt_BMP);
        ComPtr<FaultyStream> failing = FaultyStream::Create(EmptyStream().get());
        failing->FailNth(StreamOp::Write, c.failingWrite, kWriteFault);
        app->HandOut(failing.get());
        const simulated::TransferRecord run = Send(page, 10000);
        EXPECT_HR_EQ(run.writeFailure, kWriteFault);
        ExpectStartOfPageHeld(failing.get(), c.failingWrite, page, c.heldAfterwards, *app.get());
        EXPECT_HR_EQ(app->Messages().back().params.hrErrorStatus, kWriteFault);
        EXPECT_HR_EQ(run.endOfStreamAnswer, c.filtersFailure ? kWriteFault : S_OK);
        EXPECT_EQ(filter->IsStopped(), c.filtersFailure);
        EXPECT_EQ(LimitLines(), c.filtersFailure ? 0u : 1u);
        // The failing write's line (the copy into the application's stream), and for a page
        // handed over whole the line that says so.
        EXPECT_EQ(CaughtTraceLines().size(), c.filtersFailure ? 1u : 2u) << Listing();
        EXPECT_NE(CaughtTraceLines().front().find(
                      L"copy into the application's stream failed: 0x8003001D"),
                  std::wstring::npos)
            << Listing();
    }
}

// After a failed hand-over the driver's stream answers every later call with the failure and
// writes nothing more into the application's stream (nothing lands where missing bytes belong).
TEST_F(PagePastLimitTest, AfterAFailedHandOverEveryCallAnswersItsFailure) {
    InitialiseCapped(500, WiaImgFmt_TIFF);
    ComPtr<FaultyStream> failing = FaultyStream::Create(EmptyStream().get());
    failing->FailNth(StreamOp::Write, 1, kWriteFault);
    app->HandOut(failing.get());
    ComPtr<IStream> stream = DriversStream();
    ASSERT_TRUE(stream);
    const std::vector<uint8_t> bytes(600, 0x5A);
    ULONG written = 99;
    ASSERT_HR_EQ(stream->Write(bytes.data(), 400, &written), S_OK);
    EXPECT_HR_EQ(stream->Write(bytes.data(), 200, &written), kWriteFault);
    EXPECT_EQ(written, 0u);
    EXPECT_HR_EQ(stream->Write(bytes.data(), 10, &written), kWriteFault);
    EXPECT_HR_EQ(SeekTo(stream.get(), 0), kWriteFault);
    EXPECT_EQ(failing->Calls(StreamOp::Write), 1);
    EXPECT_EQ(StreamSize(failing->inner()), 0u);
}

// A feeder batch: a page past the limit, then a page within it, which is buffered and adjusted
// again.
TEST_F(PagePastLimitTest, TheNextPageOfABatchIsAdjustedAgain) {
    const std::vector<uint8_t> big = LimitTwoPageTiff();
    InitialiseCapped(1000, WiaImgFmt_TIFF);
    ASSERT_GT(big.size(), 1000u);
    ASSERT_HR_EQ(Send(big, 100).endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), big);
    TestTiff small;
    small.Add(TestGreyPage());
    const std::vector<uint8_t> next = small.Build();
    ASSERT_LE(next.size(), 1000u);
    ASSERT_HR_EQ(Send(next, 100).endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), FormMakes(WiaImgFmt_TIFF, next));
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, StreamSize(app->LastStream()));
    EXPECT_EQ(LimitLines(), 1u);
}

// An application's stream that holds bytes of its own before the page, standing after them:
// the buffered bytes go where the page begins, after them, and the rest follows; its own bytes
// stay, and the size told is the page's.
TEST_F(PagePastLimitTest, APageHandedOverBeginsWhereTheApplicationsStreamStands) {
    const std::vector<uint8_t> page = LimitGreyBitmap();
    InitialiseCapped(page.size() / 2, WiaImgFmt_BMP);
    const std::vector<uint8_t> own(16, 0xA5);
    ComPtr<IStream> stream = StreamWithBytes(own);
    ASSERT_HR_EQ(SeekTo(stream.get(), own.size()), S_OK);
    app->HandOut(stream.get());
    ASSERT_HR_EQ(Send(page, 100).endOfStreamAnswer, S_OK);
    std::vector<uint8_t> held = own;
    held.insert(held.end(), page.begin(), page.end());
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), held);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, page.size());
}

// A driver that seeks in its stream: a write across the limit from a place it sought back to
// lands there, and its later seek to rewrite the header, and a SetSize, reach the application's
// stream; a SetSize past the limit hands the page over as a write does.
TEST_F(PagePastLimitTest, TheDriversSeeksAndSizesReachTheApplicationsStream) {
    std::vector<uint8_t> expected(700);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<uint8_t>(i * 13);
    InitialiseCapped(500, WiaImgFmt_TIFF);
    ComPtr<IStream> stream = DriversStream();
    ASSERT_TRUE(stream);
    ULONG written = 0;
    ASSERT_HR_EQ(stream->Write(expected.data(), 400, &written), S_OK);
    ASSERT_HR_EQ(SeekTo(stream.get(), 100), S_OK);
    // 100 + 450 passes the limit of 500: the 400 buffered bytes go, then this write at 100.
    ASSERT_HR_EQ(stream->Write(expected.data() + 100, 450, &written), S_OK);
    EXPECT_EQ(written, 450u);
    ASSERT_HR_EQ(stream->Write(expected.data() + 550, 150, &written), S_OK);
    const uint8_t header[] = {'I', 'I'};
    expected[0] = header[0];
    expected[1] = header[1];
    ASSERT_HR_EQ(SeekTo(stream.get(), 0), S_OK);
    ASSERT_HR_EQ(stream->Write(header, 2, &written), S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), expected);
    ULARGE_INTEGER size;
    size.QuadPart = 800;
    ASSERT_HR_EQ(stream->SetSize(size), S_OK);
    EXPECT_EQ(StreamSize(app->LastStream()), 800u);

    // A SetSize past the limit before any byte: the page goes straight through.
    InitialiseCapped(500, WiaImgFmt_TIFF);
    ComPtr<IStream> sized = DriversStream();
    ASSERT_TRUE(sized);
    size.QuadPart = 600;
    ASSERT_HR_EQ(sized->SetSize(size), S_OK);
    EXPECT_EQ(StreamSize(app->LastStream()), 600u);
    ASSERT_HR_EQ(sized->Write(expected.data(), 10, &written), S_OK);
    EXPECT_EQ(StreamBytes(app->LastStream())[9], expected[9]);
}

}  // namespace
