// The one entry for every page hands the page's form the whole page as bytes: in place when the
// stream holds them in memory (and the destination does not), read once from its start
// otherwise, the same bytes either way;
// a stream longer than the form's cap is refused before it is read, one that fails to be read
// fails the page; and the forms' list finds a page's form by item format, preview and content.
// Both builds.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/adjust_page.h"
#include "engine/page_forms.h"
#include "engine/page_refusal.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

// What the recording form's entry was handed, and what it answers.
struct SeamHanded {
    bool called = false;
    std::vector<uint8_t> bytes;
    IStream* destination = nullptr;
    LONG brightness = 0;
};
SeamHanded g_seamHanded;

PageAnswer RecordingEntry(const BYTE* file, size_t size, IStream* destination,
                          const Adjustment& adjustment) {
    g_seamHanded.called = true;
    g_seamHanded.bytes.assign(file, file + size);
    g_seamHanded.destination = destination;
    g_seamHanded.brightness = adjustment.brightness;
    return PageAnswer::Adjusted(size);
}

constexpr ULONG64 kRecordingFormCap = 4096;
const PageForm kRecordingForm = {
    "recording", nullptr,     {},      GrowingBuffer(kRecordingFormCap),
    kOnePage,    kNoPreviews, nullptr, RecordingEntry};

std::vector<uint8_t> SeamPattern(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    return bytes;
}

class AdjustPageEntry : public ::testing::Test {
  protected:
    void SetUp() override { g_seamHanded = SeamHanded{}; }
};

TEST_F(AdjustPageEntry, InPlaceAndReadOnceHandTheSameBytes) {
    const std::vector<uint8_t> page = SeamPattern(3000);
    ComPtr<IStream> destination = EmptyStream();
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "the project's memory stream, read in place" : "a stream read once");
        g_seamHanded = SeamHanded{};
        ComPtr<IStream> source = inPlace ? BufferStreamWithBytes(page) : StreamWithBytes(page);
        ASSERT_HR_EQ(SeekTo(source.get(), 100), S_OK);  // wherever it stands: from its start
        const PageAnswer answer =
            AdjustPage(kRecordingForm, source.get(), destination.get(), Adjustment(150, 0));
        EXPECT_TRUE(answer.IsAdjusted());
        EXPECT_EQ(answer.sizeTold, page.size());
        ASSERT_TRUE(g_seamHanded.called);
        EXPECT_BYTES_EQ(g_seamHanded.bytes, page);
        EXPECT_EQ(g_seamHanded.destination, destination.get());
        EXPECT_EQ(g_seamHanded.brightness, 150);
    }
}

TEST_F(AdjustPageEntry, AnEmptyStreamIsAnEmptyPage) {
    ComPtr<IStream> source = EmptyStream();
    ComPtr<IStream> destination = EmptyStream();
    EXPECT_TRUE(AdjustPage(kRecordingForm, source.get(), destination.get(), {}).IsAdjusted());
    EXPECT_TRUE(g_seamHanded.called);
    EXPECT_TRUE(g_seamHanded.bytes.empty());
}

TEST_F(AdjustPageEntry, APageOverTheFormsCapIsRefusedUnread) {
    ComPtr<FaultyStream> source =
        FaultyStream::Create(StreamWithBytes(SeamPattern(kRecordingFormCap + 1)).get());
    ComPtr<IStream> destination = EmptyStream();
    const PageAnswer answer = AdjustPage(kRecordingForm, source.get(), destination.get(), {});
    EXPECT_TRUE(answer.IsRefused());
    EXPECT_HR_EQ(answer.code, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_STREQ(answer.check, refusal_check::kPageCap);
    EXPECT_EQ(source->Calls(StreamOp::Read), 0);
    EXPECT_FALSE(g_seamHanded.called);
}

TEST_F(AdjustPageEntry, AFailingReadOrSeekFailsThePage) {
    for (const StreamOp op : {StreamOp::Read, StreamOp::Seek}) {
        SCOPED_TRACE(StreamOpName(op));
        g_seamHanded = SeamHanded{};
        ComPtr<FaultyStream> source = FaultyStream::Create(StreamWithBytes(SeamPattern(500)).get());
        source->FailNth(op, 1, STG_E_INVALIDFUNCTION);
        ComPtr<IStream> destination = EmptyStream();
        const PageAnswer answer = AdjustPage(kRecordingForm, source.get(), destination.get(), {});
        EXPECT_TRUE(answer.IsFailed());
        EXPECT_HR_EQ(answer.code, STG_E_INVALIDFUNCTION);
        EXPECT_EQ(answer.sizeTold, 0u);
        EXPECT_FALSE(g_seamHanded.called);
    }
    EXPECT_TRUE(AdjustPage(kRecordingForm, nullptr, nullptr, {}).IsFailed());
}

// A destination over the page's own bytes (a clone of its stream: the same block) is written,
// and grown, while the page is read: the page is read into a block of its own first, and comes
// out as it does into a stream of its own, after the page.
TEST_F(AdjustPageEntry, ADestinationSharingThePagesBytesGetsTheSameFile) {
    const std::vector<uint8_t> page = test_bitmaps::GreyBitmap(
        300, 200, [](LONG x, LONG y) { return static_cast<uint8_t>(x * 3 + y); });
    const PageForm& form = *RegisteredPageForms().ForItemFormat(WiaImgFmt_BMP);
    ComPtr<IStream> apart = EmptyStream();
    ComPtr<IStream> source = BufferStreamWithBytes(page);
    ASSERT_TRUE(AdjustPage(form, source.get(), apart.get(), {150, 300}).IsAdjusted());
    const std::vector<uint8_t> expected = StreamBytes(apart.get());

    ComPtr<IStream> shared;
    ASSERT_HR_EQ(source->Clone(shared.put()), S_OK);
    ASSERT_HR_EQ(SeekTo(shared.get(), page.size()), S_OK);  // after the page: it is grown
    const PageAnswer answer = AdjustPage(form, source.get(), shared.get(), {150, 300});
    ASSERT_TRUE(answer.IsAdjusted()) << test_printers::HResultText(answer.code);
    EXPECT_EQ(answer.sizeTold, expected.size());
    std::vector<uint8_t> both = page;
    both.insert(both.end(), expected.begin(), expected.end());
    EXPECT_BYTES_EQ(StreamBytes(source.get()), both);
}

TEST(RegisteredPageForms, FindAPagesForm) {
    const PageFormList& forms = RegisteredPageForms();
    const PageForm* file = forms.ForItemFormat(WiaImgFmt_BMP);
    const PageForm* dib = forms.ForItemFormat(WiaImgFmt_MEMORYBMP);
    ASSERT_TRUE(file && dib);
    EXPECT_EQ(file, forms.begin());
    // A preview comes in its format's form when that form previews, else in the first row's.
    EXPECT_EQ(forms.ForPreview(WiaImgFmt_MEMORYBMP), dib);
    EXPECT_EQ(forms.ForPreview(WiaImgFmt_GIF), file);
    EXPECT_EQ(forms.ForPreview(GUID{}), file);
    const BYTE bitmap[] = {'B', 'M', 0, 0};
    const BYTE other[] = {'G', 'I', 'F', '8'};
    EXPECT_EQ(forms.ForContent(bitmap, sizeof(bitmap)), file);
    EXPECT_EQ(forms.ForContent(other, sizeof(other)), nullptr);
    EXPECT_EQ(forms.ForContent(bitmap, 1), nullptr);
    EXPECT_EQ(forms.ForToolName("bmp"), file);
    EXPECT_EQ(forms.ForToolName("gif"), nullptr);
    EXPECT_EQ(forms.ForToolName(nullptr), nullptr);
}

}  // namespace
