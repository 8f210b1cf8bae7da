// Preview filtering: argument and category rules, the size rule, the scan area as crop, and
// what is given back on every path.
#include <gtest/gtest.h>

#include "platform/bstr.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/test_printers.h"

namespace {

using test_bitmaps::GreyBitmap;

// The application's GetNextStream fails with this code in tests that only ask whether the
// preview got past the rules before it.
const HRESULT kPassedTheRules = E_ABORT;

// Holds the smallest set-up in which a preview passes the rules: a scan item with a fixed page
// size and a small bitmap to read. Each test starts from it and changes what it is about, so
// RECT{0, 0, 2550, 3510} is the size that passes unless the test sets other limits.
class PreviewTest : public AcquisitionTest {
  protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        Initialise(100, 0);
        child = FakeItem::Create();
        child->SetScanItem(100, 0);
        // 300 dpi and 8.5 × 11.7 inches as both the smallest and the largest size.
        SetLimits(child.get(), 300, 8500, 8500, 300, 11700, 11700);
        // The wrapper lets tests count the operations on the input and make a chosen one fail. The
        // 4 × 4 picture need not match the extents, because the size rule compares these with the
        // item's properties, not with the bitmap.
        input = FaultyStream::Create(
            StreamWithBytes(GreyBitmap(4, 4, [](LONG, LONG) { return uint8_t(9); })).get());
    }
    // The filter goes first so that whatever it holds is released; after that the child, the input
    // and every stream the application gave out must be down to a single reference. A test that
    // replaces one of these objects has only the last one checked here.
    void TearDown() override {
        filter.reset();
        EXPECT_EQ(child->References(), 1u);
        EXPECT_EQ(input->References(), 1u);
        for (const ComPtr<IStream>& s : app->Streams())
            EXPECT_EQ(ReferencesOf(s.get()), 1u);
        // The base class is torn down last because the checks above still use its application
        // object.
        AcquisitionTest::TearDown();
    }
    // Sizes are in thousandths of an inch and resolutions in dots per inch, so a bound in pixels
    // is resolution × size / 1000: 300 × 8500 / 1000 = 2550 wide and 300 × 11700 / 1000 = 3510
    // high.
    static void SetLimits(FakeItem* item, LONG xres, LONG minW, LONG maxW, LONG yres, LONG minH,
                          LONG maxH) {
        item->SetLong(WIA_IPS_XRES, xres);
        item->SetLong(WIA_IPS_MIN_HORIZONTAL_SIZE, minW);
        item->SetLong(WIA_IPS_MAX_HORIZONTAL_SIZE, maxW);
        item->SetLong(WIA_IPS_YRES, yres);
        item->SetLong(WIA_IPS_MIN_VERTICAL_SIZE, minH);
        item->SetLong(WIA_IPS_MAX_VERTICAL_SIZE, maxH);
    }
    HRESULT Preview(RECT extents) {
        return filter->FilterPreviewImage(0, child.get(), extents, input.get());
    }

    ComPtr<FakeItem> child;
    ComPtr<FaultyStream> input;
};

}  // namespace

TEST_F(PreviewTest, ArgumentsAreCheckedBeforeAnythingIsTouched) {
    // Right and bottom must not be 0 even when the rectangle is well formed: {-10, -10, 0, 0} is
    // 10 × 10 and still refused. Otherwise left must lie below right and top below bottom, with
    // equality refused as well.
    struct Case {
        const char* what;
        RECT extents;
    } cases[] = {
        {"all zero", {0, 0, 0, 0}},
        {"zero right and bottom with negative left and top", {-10, -10, 0, 0}},
        {"zero right", {-10, 0, 0, 10}},
        {"zero bottom", {0, -10, 10, 0}},
        {"left equals right", {5, 0, 5, 10}},
        {"left beyond right", {6, 0, 5, 10}},
        {"top equals bottom", {0, 7, 10, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_HR_EQ(Preview(c.extents), E_INVALIDARG);
    }
    EXPECT_HR_EQ(filter->FilterPreviewImage(0, nullptr, RECT{0, 0, 10, 10}, input.get()),
                 E_INVALIDARG);
    EXPECT_HR_EQ(filter->FilterPreviewImage(0, child.get(), RECT{0, 0, 10, 10}, nullptr),
                 E_INVALIDARG);
    // A refused call must leave no trace on the item, the input or the application, so these
    // checks cover all the calls above together.
    EXPECT_EQ(child->LastCall(), "");
    EXPECT_EQ(input->Calls(StreamOp::Any), 0);
    EXPECT_EQ(app->GetNextStreamCalls(), 0);
}

// Only a category that was read and is the wrong one refuses the preview; one that is missing or
// cannot be read lets it go on.
TEST_F(PreviewTest, CategoryRule) {
    struct Case {
        const char* what;
        void (*arrange)(FakeItem*);
        HRESULT expected;
    } cases[] = {
        {"scan item", [](FakeItem*) {}, kPassedTheRules},
        {"root", [](FakeItem* i) { i->SetGuid(WIA_IPA_ITEM_CATEGORY, WIA_CATEGORY_ROOT); },
         E_INVALIDARG},
        {"finished file",
         [](FakeItem* i) { i->SetGuid(WIA_IPA_ITEM_CATEGORY, WIA_CATEGORY_FINISHED_FILE); },
         E_INVALIDARG},
        {"folder", [](FakeItem* i) { i->SetGuid(WIA_IPA_ITEM_CATEGORY, WIA_CATEGORY_FOLDER); },
         E_INVALIDARG},
        {"unreadable category",
         [](FakeItem* i) { i->FailProperty(WIA_IPA_ITEM_CATEGORY, E_ACCESSDENIED); },
         kPassedTheRules},
        {"missing category", [](FakeItem* i) { i->RemoveProperty(WIA_IPA_ITEM_CATEGORY); },
         kPassedTheRules},
    };
    // With the destination refused, a preview that gets past the rules ends in E_ABORT, which
    // cannot be confused with the E_INVALIDARG of a rule, and no picture has to be adjusted.
    app->AnswerGetNextStream(kPassedTheRules, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one child, so it is made a scan item again before the next change is
        // applied.
        child->SetScanItem(100, 0);
        c.arrange(child.get());
        // The application's count runs on over all the cases, so each one looks at the difference.
        const int callsBefore = app->GetNextStreamCalls();
        EXPECT_HR_EQ(Preview(RECT{0, 0, 2550, 3510}), c.expected);
        EXPECT_EQ(app->GetNextStreamCalls() - callsBefore, c.expected == E_INVALIDARG ? 0 : 1);
    }
}

TEST_F(PreviewTest, SizeRule) {
    struct Case {
        const char* what;
        // Both bounds are inclusive and checked for each direction. At 100 dpi a maximum of 8500
        // allows 850 pixels, so 851 is refused; with a resolution of 0 the maximum becomes 0 and
        // even one pixel is too many.
        LONG xres, minW, maxW, yres, minH, maxH;
        // Only the differences count, not the position: {-50, 100, 2500, 3610} is 2550 × 3510
        // again. From -2147483647 to 2147483647 the width is 4294967294, more than a LONG holds.
        RECT extents;
        HRESULT expected;
    } cases[] = {
        {"exactly the bounds",
         300,
         8500,
         8500,
         300,
         11700,
         11700,
         {0, 0, 2550, 3510},
         kPassedTheRules},
        {"same size elsewhere",
         300,
         8500,
         8500,
         300,
         11700,
         11700,
         {-50, 100, 2500, 3610},
         kPassedTheRules},
        {"one too wide", 300, 8500, 8500, 300, 11700, 11700, {0, 0, 2551, 3510}, E_INVALIDARG},
        {"one too low", 300, 8500, 8500, 300, 11700, 11700, {0, 0, 2550, 3509}, E_INVALIDARG},
        {"one too narrow", 300, 8500, 8500, 300, 11700, 11700, {0, 0, 2549, 3510}, E_INVALIDARG},
        {"one too high", 300, 8500, 8500, 300, 11700, 11700, {0, 0, 2550, 3511}, E_INVALIDARG},
        {"no minimum, 1 pixel", 100, 0, 8500, 100, 0, 11700, {0, 0, 1, 1}, kPassedTheRules},
        {"no minimum, 850 pixels", 100, 0, 8500, 100, 0, 11700, {0, 0, 850, 1}, kPassedTheRules},
        {"no minimum, 851 pixels", 100, 0, 8500, 100, 0, 11700, {0, 0, 851, 1}, E_INVALIDARG},
        {"no resolution", 0, 0, 8500, 0, 0, 11700, {0, 0, 1, 1}, E_INVALIDARG},
        // Products beyond 32 bits are worked out in 64: 100000 × 100000 / 1000 = 10^7.
        {"large resolution and size",
         100000,
         0,
         100000,
         100000,
         0,
         100000,
         {0, 0, 1000, 1000},
         kPassedTheRules},
        {"extents beyond 32 bits",
         100,
         0,
         8500,
         100,
         0,
         11700,
         {-2147483647, 0, 2147483647, 1},
         E_INVALIDARG},
    };
    app->AnswerGetNextStream(kPassedTheRules, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLimits(child.get(), c.xres, c.minW, c.maxW, c.yres, c.minH, c.maxH);
        EXPECT_HR_EQ(Preview(c.extents), c.expected);
    }
}

TEST_F(PreviewTest, MissingResolutionRefusesEveryPreview) {
    child->RemoveProperty(WIA_IPS_XRES);
    EXPECT_HR_EQ(Preview(RECT{0, 0, 1, 1}), E_INVALIDARG);
    // The refusal comes before the application is asked for a destination.
    EXPECT_EQ(app->GetNextStreamCalls(), 0);
}

TEST_F(PreviewTest, ScanAreaIsTheCrop) {
    // The grey value changes with both coordinates, so a crop taken from the wrong place shows up
    // in the bytes.
    const std::vector<uint8_t> preview =
        GreyBitmap(300, 200, [](LONG x, LONG y) { return static_cast<uint8_t>(x ^ y); });
    input = FaultyStream::Create(StreamWithBytes(preview).get());
    // With no minimum and at most 850 × 1170 pixels, the 300 × 200 extents below pass the size
    // rule.
    SetLimits(child.get(), 100, 0, 8500, 100, 0, 11700);
    child->SetLong(WIA_IPS_XPOS, 100);
    child->SetLong(WIA_IPS_YPOS, 50);
    child->SetLong(WIA_IPS_XEXTENT, 80);
    child->SetLong(WIA_IPS_YEXTENT, 60);
    // These differ from the 100 and 0 given to Initialise, so the result shows that a preview
    // takes its settings from the child item.
    child->SetLong(WIA_IPS_BRIGHTNESS, 150);
    child->SetLong(WIA_IPS_CONTRAST, -100);
    struct Case {
        RECT extents;
        // The crop is the scan position less the corner of the extents: with extents starting at
        // (20, 10), 100 - 20 = 80 and 50 - 10 = 40. Its size stays 80 × 60.
        LONG cropLeft, cropTop;
    } cases[] = {{{0, 0, 300, 200}, 100, 50}, {{20, 10, 320, 210}, 80, 40}};
    for (const Case& c : cases) {
        ComPtr<IStream> source = StreamWithBytes(preview);
        ComPtr<IStream> direct = EmptyStream();
        ULONG64 size = 0;
        // The expected file comes from calling the engine directly with the crop worked out by
        // hand.
        ASSERT_HR_EQ(AdjustBitmapStreamCode(source.get(), direct.get(),
                                            {150, -100, {c.cropLeft, c.cropTop, 80, 60}}, &size),
                     S_OK);
        // Both cases read the same input and nothing rewinds it in between, so the second passes
        // only if the filter reads from the start.
        EXPECT_HR_EQ(Preview(c.extents), S_OK);
        EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), StreamBytes(direct.get()));
    }
    // The names the application is asked with are the child item's own.
    EXPECT_EQ(app->ItemNames().back(), L"Flatbed");
    EXPECT_EQ(app->FullItemNames().back(), L"0000\\Root\\Flatbed");
}

TEST_F(PreviewTest, ZeroExtentMeansTheWholePreviewAndNoSettingsStillAdjust) {
    const std::vector<uint8_t> preview =
        GreyBitmap(40, 30, [](LONG x, LONG y) { return static_cast<uint8_t>(3 * x + y); });
    input = FaultyStream::Create(StreamWithBytes(preview).get());
    SetLimits(child.get(), 100, 0, 8500, 100, 0, 11700);
    child->SetLong(WIA_IPS_BRIGHTNESS, 0);
    child->SetLong(WIA_IPS_CONTRAST, 0);
    EXPECT_HR_EQ(Preview(RECT{0, 0, 40, 30}), S_OK);
    // Run through the engine, not copied: the engine's file is what arrives.
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), EngineResult(preview, 0, 0));
}

// The extents satisfy the size rule, so it is the negative scan extent that causes the refusal,
// again before a destination is asked for.
TEST_F(PreviewTest, NegativeScanAreaIsRefused) {
    struct Case {
        PROPID id;
        LONG value;
    } cases[] = {{WIA_IPS_XEXTENT, -1}, {WIA_IPS_YEXTENT, -100}};
    for (const Case& c : cases) {
        child->SetScanItem(100, 0);
        child->SetLong(c.id, c.value);
        EXPECT_HR_EQ(Preview(RECT{0, 0, 2550, 3510}), E_INVALIDARG);
    }
    EXPECT_EQ(app->GetNextStreamCalls(), 0);
}

TEST_F(PreviewTest, NamesAndDestinationFailures) {
    struct Case {
        const char* what;
        void (*arrange)(FakeItem*, FakeAppCallback*);
        HRESULT expected;
        // 0 where the failure must come before the application is asked for a destination.
        int getNextStreamCalls;
    } cases[] = {
        {"full name missing",
         [](FakeItem* i, FakeAppCallback*) { i->RemoveProperty(WIA_IPA_FULL_ITEM_NAME); },
         E_OUTOFMEMORY, 0},
        {"full name unreadable",
         [](FakeItem* i, FakeAppCallback*) {
             i->FailProperty(WIA_IPA_FULL_ITEM_NAME, E_ACCESSDENIED);
         },
         E_ACCESSDENIED, 0},
        {"item name missing is no obstacle",
         [](FakeItem* i, FakeAppCallback* a) {
             i->RemoveProperty(WIA_IPA_ITEM_NAME);
             a->AnswerGetNextStream(kPassedTheRules, false);
         },
         kPassedTheRules, 1},
        {"GetNextStream fails with a stream",
         [](FakeItem*, FakeAppCallback* a) { a->AnswerGetNextStream(E_FAIL, true); }, E_FAIL, 1},
        {"GetNextStream gives no stream",
         [](FakeItem*, FakeAppCallback* a) { a->AnswerGetNextStream(S_OK, false); }, E_UNEXPECTED,
         1},
        {"no property storage",
         [](FakeItem* i, FakeAppCallback*) { i->FailPropertyStorage(E_NOINTERFACE); },
         E_NOINTERFACE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The arranged failures stay with the objects, so every case gets a new child and a new
        // application, whose call count starts at 0. The filter is kept and only has its callback
        // replaced.
        child = FakeItem::Create();
        child->SetScanItem(100, 0);
        SetLimits(child.get(), 300, 8500, 8500, 300, 11700, 11700);
        app = FakeAppCallback::Create();
        ASSERT_HR_EQ(filter->SetNewCallback(app.get()), S_OK);
        c.arrange(child.get(), app.get());
        EXPECT_HR_EQ(Preview(RECT{0, 0, 2550, 3510}), c.expected);
        EXPECT_EQ(app->GetNextStreamCalls(), c.getNextStreamCalls);
        // Only the case without an item name meets both conditions: the application is still
        // asked, with a null item name.
        if (c.getNextStreamCalls == 1 && c.expected == kPassedTheRules) {
            EXPECT_TRUE(app->NullItemName().back());
        }
        // Checked while the filter is still alive, so the preview call itself must give the child
        // back. TearDown would see only the last child.
        EXPECT_EQ(child->References(), 1u);
    }
    filter.reset();
}

// A failure of the work is the result; a preview the engine refuses is handed on as it was
// given (tests/filter/unadjusted_delivery_test.cpp).
TEST_F(PreviewTest, FailingAdjustmentIsTheResult) {
    input = FaultyStream::Create(
        StreamWithBytes(GreyBitmap(4, 4, [](LONG, LONG) { return uint8_t(9); })).get());
    // The very first read fails, and the stream's own code must come back unchanged.
    input->FailNth(StreamOp::Read, 1, STG_E_INVALIDFUNCTION);
    EXPECT_HR_EQ(Preview(RECT{0, 0, 2550, 3510}), STG_E_INVALIDFUNCTION);
}

TEST_F(PreviewTest, PreviewLeavesTheTransferAlone) {
    const Bstr name(L"Flatbed");
    // Local to the test, so its reference is gone before TearDown counts.
    ComPtr<IStream> driverStream;
    ASSERT_HR_EQ(
        AsCallback(filter.get())->GetNextStream(0, name.get(), name.get(), driverStream.put()),
        S_OK);
    // Set only now, because the GetNextStream that opens the transfer above has to succeed.
    app->AnswerGetNextStream(kPassedTheRules, false);
    EXPECT_HR_EQ(Preview(RECT{0, 0, 2550, 3510}), kPassedTheRules);
    // The failed preview must neither drop the stream of the open transfer nor mark the filter as
    // stopped.
    EXPECT_TRUE(filter->HasCurrentFilterStream());
    EXPECT_FALSE(filter->IsStopped());
}
