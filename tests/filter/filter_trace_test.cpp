// The filter's diagnostics: a failure it returns is traced exactly once, by the step where
// it arose, with the HRESULT in hex; an image that goes through gets one line at most, and an
// image handed on unadjusted one line saying why. The
// lines are caught through the trace module's test sink, in both builds.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/bstr.h"
#include "platform/trace.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/caught_trace.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/test_printers.h"
#include "tests/support/unadjusted_pages.h"
#include "tools/common/simulated_driver.h"

namespace {

using test_bitmaps::GreyBitmap;

// Copies one char per wchar_t, so the text survives only while it is ASCII: L'A' stays 'A', but a
// character above 0x7F turns into a single byte that is not UTF-8.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Adds an indent but no line break of its own, so the listing is split into rows only where the
// caught lines end with their own newline. An empty list gives "(no line)", so a failure message
// shows that nothing was traced.
std::string Listing(const std::vector<std::wstring>& lines) {
    std::string all;
    for (const std::wstring& line : lines)
        all += "  " + Narrow(line);
    return all.empty() ? "  (no line)\n" : all;
}

// CaughtTraceLines() is one list shared by the sink and the tests, and ExpectOneLine reads it
// without emptying it. A test that loops over rows therefore has to clear it before the step it
// measures, or the previous row's line is counted again.
class FilterTraceTest : public TraceCatchingAcquisitionTest {
  protected:
    // Exactly one line, holding every one of `parts`.
    static void ExpectOneLine(const std::vector<std::string>& parts) {
        const std::vector<std::wstring>& lines = CaughtTraceLines();
        // A failed ASSERT leaves just this helper, not the calling test. It is fatal here because
        // lines[0] below needs at least one line.
        ASSERT_EQ(lines.size(), 1u) << "trace lines:\n" << Listing(lines);
        const std::string line = Narrow(lines[0]);
        // The parts are searched for independently, so neither their order nor what stands between
        // them is checked. Text that must be adjacent has to be given as one part.
        for (const std::string& part : parts) {
            EXPECT_NE(line.find(part), std::string::npos) << "\"" << part << "\" not in: " << line;
        }
    }
};

// The largest value is 7 * 20 + 5 = 145, so nothing wraps in uint8_t, and because y stays below 20
// all 48 pixels differ.
std::vector<uint8_t> SmallGreyPage() {
    return GreyBitmap(8, 6, [](LONG x, LONG y) { return uint8_t(x * 20 + y); });
}

// Shared by the transfer and the preview test. `arrange` receives the scan item in the first and
// the preview's child item in the second. `brightness` and `file` are read by the transfer test
// alone; the preview test uses settings of 0 and its own page.
struct FailureCase {
    const char* name;
    LONG brightness;
    std::function<void(FakeItem*, FakeAppCallback*)> arrange;
    std::vector<uint8_t> file;
    std::vector<std::string> expected;  // parts of the one line
};

TEST_F(FilterTraceTest, TransferFailureIsTracedOnceByItsStep) {
    const FailureCase cases[] = {
        {"application stream refused",
         100,
         [](FakeItem*, FakeAppCallback* app) { app->AnswerGetNextStream(E_ACCESSDENIED, false); },
         SmallGreyPage(),
         {"TAMOSCN_ImageFilter: application stream request failed: 0x80070005", "E_ACCESSDENIED"}},
        {"transferred item not found",
         100,
         [](FakeItem* item, FakeAppCallback*) { item->FailFind(E_ACCESSDENIED); },
         SmallGreyPage(),
         {"property read failed: 0x80070005"}},
        {"item gives no property storage",
         0,
         [](FakeItem* item, FakeAppCallback*) { item->FailPropertyStorage(E_NOINTERFACE); },
         SmallGreyPage(),
         {"property read failed: 0x80004002"}},
        {"application stream refusing every write",
         100,
         [](FakeItem*, FakeAppCallback* app) {
             // The row needs a brightness other than 0: the page is then buffered and written to
             // this stream at the end of stream, which makes the refused write an adjustment
             // failure.
             ComPtr<FaultyStream> failing = FaultyStream::Create(EmptyStream().get());
             failing->FailNth(StreamOp::Write, 1, E_ACCESSDENIED, true);
             app->HandOut(failing.get());
         },
         SmallGreyPage(),
         {"adjustment failed: 0x80070005 (E_ACCESSDENIED)"}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes a new item, application and filter, so a fault arranged for one row cannot reach
        // the next.
        Initialise(c.brightness, 0);
        CaughtTraceLines().clear();
        // Has to follow Initialise, which creates the doubles it changes, and precede the
        // transfer, which meets the fault.
        c.arrange(item.get(), app.get());
        simulated::RunDriverTransfer(AsCallback(filter.get()), c.file);
        ExpectOneLine(c.expected);
        filter.reset();
    }
}

TEST_F(FilterTraceTest, PreviewFailureIsTracedOnceByItsStep) {
    const FailureCase cases[] = {
        {"full item name cannot be read",
         0,
         [](FakeItem* child, FakeAppCallback*) {
             // The fault is set on the child, since the preview reads its properties from the item
             // passed to FilterPreviewImage, not from the one given to InitializeFilter.
             child->FailProperty(WIA_IPA_FULL_ITEM_NAME, E_ACCESSDENIED);
         },
         {},
         {"property read failed: 0x80070005 (E_ACCESSDENIED)"}},
        {"preview larger than the item allows",
         0,
         [](FakeItem* child, FakeAppCallback*) { child->SetLong(WIA_IPS_MAX_HORIZONTAL_SIZE, 10); },
         {},
         {"preview size rule failed: 0x80070057 (E_INVALIDARG)"}},
        {"application stream refused",
         0,
         [](FakeItem*, FakeAppCallback* app) { app->AnswerGetNextStream(E_ABORT, false); },
         {},
         {"application stream request failed: 0x80004004 (E_ABORT)"}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Initialise(0, 0);
        ComPtr<FakeItem> child = FakeItem::Create();
        child->SetScanItem(50, 0);
        child->SetLong(WIA_IPS_XRES, 100);
        child->SetLong(WIA_IPS_YRES, 100);
        // WIA counts the maximum sizes in thousandths of an inch: 8500 at 100 dpi is 850 pixels,
        // ample for the 8 x 6 page. The row that lowers it to 10 leaves 10 * 100 / 1000 = 1 pixel,
        // too narrow for 8.
        child->SetLong(WIA_IPS_MAX_HORIZONTAL_SIZE, 8500);
        child->SetLong(WIA_IPS_MAX_VERTICAL_SIZE, 11000);
        // Runs after the valid values are set, because a row may overwrite one of them.
        c.arrange(child.get(), app.get());
        CaughtTraceLines().clear();
        ComPtr<IStream> input = StreamWithBytes(SmallGreyPage());
        // Checks just that the call fails; the exact HRESULT is pinned by the text expected in the
        // trace line.
        EXPECT_HR_FAILED(filter->FilterPreviewImage(0, child.get(), RECT{0, 0, 8, 6}, input.get()));
        ExpectOneLine(c.expected);
        // The filter goes first, so that the count below shows whether a reference to the child
        // was left behind.
        filter.reset();
        EXPECT_EQ(child->References(), 1u);
    }
}

TEST_F(FilterTraceTest, ImageThatGoesThroughHasOneLineWithModeAndSize) {
    struct Case {
        const char* name;
        LONG brightness;
        const char* mode;
    } cases[] = {{"adjusting", 100, "image adjusted: "},
                 {"pass-through", 0, "image passed through: "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Initialise(c.brightness, 0);
        CaughtTraceLines().clear();
        const std::vector<uint8_t> page = SmallGreyPage();
        const simulated::TransferRecord result = simulated::RunDriverTransfer(
            AsCallback(filter.get()), page, simulated::DriverOptions{16});
        ASSERT_HR_EQ(result.endOfStreamAnswer, S_OK);
        ASSERT_FALSE(app->Messages().empty());
        // The expected size is the one the application was told in its last message, so the trace
        // line and the message must agree in both modes without a fixed number here.
        const ULONG64 told = app->Messages().back().params.ulTransferredBytes;
        ExpectOneLine({c.mode + std::to_string(told) + " bytes"});
        filter.reset();
    }
}

// A page that is not adjusted reaches the application as the driver wrote it, with one line
// saying why: the engine's verdict or the driver's status, in hex with its name, and the size.
TEST_F(FilterTraceTest, PageNotAdjustedHasOneLineSayingWhy) {
    for (const unadjusted_pages::Page& page : unadjusted_pages::Pages()) {
        SCOPED_TRACE(page.name);
        // Brightness 100 asks for an adjustment. With both settings 0 the page would pass through
        // and the line would not give a reason.
        Initialise(100, 0);
        item->SetGuid(WIA_IPA_FORMAT, page.bitmapFormat ? WiaImgFmt_BMP : page.format);
        CaughtTraceLines().clear();
        simulated::DriverOptions options;
        options.endStatus = static_cast<HRESULT>(page.endStatus);
        const simulated::TransferRecord result =
            simulated::RunDriverTransfer(AsCallback(filter.get()), page.bytes, options);
        ASSERT_HR_EQ(result.endOfStreamAnswer, S_OK);
        char cause[16];
        // Eight padded digits match the form in the trace, such as 0x8007000D; with "0x" and the
        // terminator that takes 11 of the 16 chars.
        std::snprintf(cause, sizeof cause, "0x%08X", page.cause);
        // A non-zero endStatus decides the expected reason, and page.check is read only when it is
        // zero. The size is that of the input, because the page is delivered unchanged.
        ExpectOneLine({"TAMOSCN_ImageFilter: image delivered as written, not adjusted: ",
                       page.endStatus ? "the driver's end of stream reports a failure"
                                      : std::string("the engine refuses the page: ") + page.check,
                       cause, ": " + std::to_string(page.bytes.size()) + " bytes"});
        filter.reset();
    }
}

TEST_F(FilterTraceTest, PreviewNotAdjustedHasOneLineSayingWhy) {
    Initialise(0, 0);
    ComPtr<FakeItem> child = MakePreviewChild(100, 0, 100, {1, 1, 5, 4});
    CaughtTraceLines().clear();
    // No bitmap begins with 0xEE, as the file signature is "BM", so the engine refuses at the
    // signature. The 300 bytes reappear as the size in the expected line.
    const std::vector<uint8_t> notABitmap(300, 0xEE);
    ComPtr<IStream> input = StreamWithBytes(notABitmap);
    ASSERT_HR_EQ(filter->FilterPreviewImage(0, child.get(), RECT{0, 0, 8, 6}, input.get()), S_OK);
    ExpectOneLine(
        {"image delivered as written, not adjusted: the engine refuses the preview: no bitmap "
         "file signature, "
         "0x8007000D (ERROR_INVALID_DATA): 300 bytes"});
    input.reset();
    filter.reset();
    EXPECT_EQ(child->References(), 1u);
}

// Refusals of calls that come after the filter stream's streams were released (a driver that
// writes on after its end of stream), and argument and state checks, are answered without a
// line; the image itself keeps its one line.
TEST_F(FilterTraceTest, CallsAfterReleaseAndArgumentChecksAreAnsweredWithoutALine) {
    // Both modes are run because the filter stream works differently in them: buffering at 100,
    // writing straight on at 0.
    for (LONG brightness : {100, 0}) {
        SCOPED_TRACE(brightness ? "adjusting" : "pass-through");
        Initialise(brightness, 0);
        CaughtTraceLines().clear();
        IWiaTransferCallback* callback = AsCallback(filter.get());
        Bstr itemName(L"Flatbed");
        Bstr fullItemName(L"0000\\Root\\Flatbed");
        ComPtr<IStream> stream;
        ASSERT_HR_EQ(callback->GetNextStream(0, itemName.get(), fullItemName.get(), stream.put()),
                     S_OK);
        ASSERT_TRUE(stream);
        const std::vector<uint8_t> page = SmallGreyPage();
        ULONG written = 0;
        ASSERT_HR_EQ(stream->Write(page.data(), static_cast<ULONG>(page.size()), &written), S_OK);
        WiaTransferParams end = {};
        end.lMessage = WIA_TRANSFER_MSG_END_OF_STREAM;
        end.lPercentComplete = 100;
        end.ulTransferredBytes = written;
        ASSERT_HR_EQ(callback->TransferCallback(0, &end), S_OK);
        ExpectOneLine({brightness ? "image adjusted: " : "image passed through: "});
        // Drops the image's own line, already checked, so that the emptiness check at the end of
        // the loop covers just the calls that follow.
        CaughtTraceLines().clear();

        // The driver's own reference outlives the end of stream; the filter stream no longer
        // has streams behind it.
        EXPECT_HR_EQ(stream->Write(page.data(), 4, &written), E_POINTER);
        ULARGE_INTEGER size;
        size.QuadPart = 10;
        EXPECT_HR_EQ(stream->SetSize(size), E_POINTER);
        // The null argument is answered with E_INVALIDARG even though the image has already ended.
        EXPECT_HR_EQ(callback->TransferCallback(0, nullptr), E_INVALIDARG);
        ComPtr<IStream> none;
        EXPECT_HR_EQ(callback->GetNextStream(0, nullptr, fullItemName.get(), none.put()),
                     E_INVALIDARG);
        EXPECT_TRUE(CaughtTraceLines().empty()) << "trace lines:\n" << Listing(CaughtTraceLines());
        stream.reset();
        filter.reset();
    }
}

}  // namespace
