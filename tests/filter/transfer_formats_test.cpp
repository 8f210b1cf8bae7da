// What the filter does with an item by its transfer format: files of a format published for
// other data that no registered form serves (GIF, JPEG 2000, a metafile) reach the application
// as the driver wrote them, even with brightness and contrast set; the bitmap formats, and a
// format that cannot be read or is unknown, are filtered.
#include <ostream>

#include <gtest/gtest.h>

#include "engine/page_forms.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/test_printers.h"
#include "tools/common/simulated_driver.h"

namespace {

// `size` bytes that start as a file of the format starts, then a pattern.
std::vector<uint8_t> FileStartingWith(std::vector<uint8_t> signature, size_t size) {
    // The signature is a copy that grows in place. One already longer than `size` would come back
    // uncut.
    signature.reserve(size);
    // The byte at position n is the low byte of 7 × n: after a two-byte signature the next ones
    // are 14, 21 and 28.
    while (signature.size() < size)
        signature.push_back(static_cast<uint8_t>(signature.size() * 7));
    return signature;
}

struct FormatCase {
    const char* name;
    const GUID* format;
    std::vector<uint8_t> signature;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name << " item";
}

class NonBitmapFormatTest : public AcquisitionTest,
                            public ::testing::WithParamInterface<FormatCase> {};

TEST_P(NonBitmapFormatTest, ReachesTheApplicationAsTheDriverWroteIt) {
    const FormatCase& c = GetParam();
    Initialise(150, 300);
    item->SetGuid(WIA_IPA_FORMAT, *c.format);
    // Two 64 KiB chunks and a part: progress messages with the driver's counts.
    const std::vector<uint8_t> file = FileStartingWith(c.signature, 150000);
    const simulated::TransferRecord run =
        simulated::RunDriverTransfer(AsCallback(filter.get()), file);
    EXPECT_HR_EQ(run.getNextStream, S_OK);
    EXPECT_HR_EQ(run.writeFailure, S_OK);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_FALSE(filter->HasCurrentFilterStream());
    EXPECT_FALSE(filter->IsStopped());
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), file);
    const ULONG64 sent[] = {65536, 131072, 150000, 150000};
    ASSERT_EQ(app->Messages().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(app->Messages()[i].params.ulTransferredBytes, sent[i]) << "message " << i;
        EXPECT_EQ(app->Messages()[i].streamSize, sent[i]) << "message " << i;
    }
    EXPECT_EQ(app->Messages().back().params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, NonBitmapFormatTest,
    ::testing::Values(
        FormatCase{"GIF", &WiaImgFmt_GIF, {'G', 'I', 'F', '8', '9', 'a'}},
        FormatCase{"JPEG_2000",
                   &WiaImgFmt_JPEG2K,
                   {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}},
        FormatCase{"EMF", &WiaImgFmt_EMF, {0x01, 0x00, 0x00, 0x00}},
        // A bitmap file's bytes, but the item says otherwise: the item's format decides.
        FormatCase{"GIF_holding_BM", &WiaImgFmt_GIF, {'B', 'M'}}),
    test_printers::CaseName());

struct FilteredCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing and work only on
    // the item they are given.
    void (*arrange)(FakeItem*);
};

void PrintTo(const FilteredCase& c, std::ostream* out) {
    *out << c.name;
}

class FilteredFormatTest : public AcquisitionTest,
                           public ::testing::WithParamInterface<FilteredCase> {};

TEST_P(FilteredFormatTest, BitmapIsAdjusted) {
    const FilteredCase& c = GetParam();
    Initialise(100, 0);
    c.arrange(item.get());
    const std::vector<uint8_t> page =
        test_bitmaps::GreyBitmap(40, 20, [](LONG x, LONG y) { return uint8_t(3 * x + y); });
    ULONG64 size = 0;
    const std::vector<uint8_t> expected = EngineResult(page, 100, 0, &size);
    const simulated::TransferRecord run =
        simulated::RunDriverTransfer(AsCallback(filter.get()), page);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), expected);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, size);
}

// Matches none of the formats the filter leaves alone, so an item that carries it is treated as a
// bitmap.
const GUID kUnpublishedFormat = {
    0x0BADF00D, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};

INSTANTIATE_TEST_SUITE_P(
    Formats, FilteredFormatTest,
    ::testing::Values(
        FilteredCase{"BMP", [](FakeItem* i) { i->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_BMP); }},
        FilteredCase{"MEMORYBMP",
                     [](FakeItem* i) { i->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_MEMORYBMP); }},
        FilteredCase{"all_zero", [](FakeItem* i) { i->SetGuid(WIA_IPA_FORMAT, GUID{}); }},
        FilteredCase{"missing", [](FakeItem* i) { i->RemoveProperty(WIA_IPA_FORMAT); }},
        FilteredCase{"unreadable",
                     [](FakeItem* i) { i->FailProperty(WIA_IPA_FORMAT, E_ACCESSDENIED); }},
        FilteredCase{"of_another_type",
                     [](FakeItem* i) { i->SetValueOfType(WIA_IPA_FORMAT, VT_I4); }},
        FilteredCase{"unpublished",
                     [](FakeItem* i) { i->SetGuid(WIA_IPA_FORMAT, kUnpublishedFormat); }}),
    test_printers::CaseName());

// A published format of other data is left alone until a registered form serves it; every
// other format is the first form's, a bitmap file's.
TEST(TransferFormatsTest, OnlyPublishedFormatsNoFormServesAreLeftAlone) {
    const struct {
        const GUID* format;
        bool leftAlone;
    } cases[] = {
        {&WiaImgFmt_BMP, false},     {&WiaImgFmt_MEMORYBMP, false}, {&kUnpublishedFormat, false},
        {&WiaImgFmt_JPEG, true},     {&WiaImgFmt_TIFF, true},       {&WiaImgFmt_PNG, true},
        {&WiaImgFmt_GIF, true},      {&WiaImgFmt_EXIF, true},       {&WiaImgFmt_JPEG2K, true},
        {&WiaImgFmt_JPEG2KX, true},  {&WiaImgFmt_EMF, true},        {&WiaImgFmt_WMF, true},
        {&WiaImgFmt_ICO, true},      {&WiaImgFmt_PICT, true},       {&WiaImgFmt_PHOTOCD, true},
        {&WiaImgFmt_FLASHPIX, true}, {&WiaImgFmt_CIFF, true},       {&WiaImgFmt_RAWRGB, true},
        {&WiaImgFmt_RAW, true},
    };
    const PageFormList& forms = RegisteredPageForms();
    EXPECT_EQ(forms.ForItemFormat(GUID{}), forms.begin());
    EXPECT_STREQ(forms.ForItemFormat(WiaImgFmt_BMP)->name, "bitmap file");
    EXPECT_STREQ(forms.ForItemFormat(WiaImgFmt_MEMORYBMP)->name, "DIB");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(*c.format));
        const PageForm* serving = nullptr;
        for (size_t i = 0; i < forms.count && !serving; ++i)
            if (forms.rows[i].Serves(*c.format))
                serving = &forms.rows[i];
        if (serving)
            EXPECT_EQ(forms.ForItemFormat(*c.format), serving);
        else if (c.leftAlone)
            EXPECT_EQ(forms.ForItemFormat(*c.format), nullptr);
        else
            EXPECT_EQ(forms.ForItemFormat(*c.format), forms.begin());
    }
}

}  // namespace
