// Items of each page form the engine registers beside the bitmap (JPEG and EXIF, PNG, TIFF)
// through the filter, in both builds: with brightness or contrast set the page is buffered as
// the driver writes it (the application told 0 bytes meanwhile) and adjusted at its end of
// stream into exactly what its form makes of it, its true size told; with both settings 0 it
// passes through as it arrives; a preview in the form reaches the application as given, with
// one trace line. (Pages a form refuses, and a bitmap item holding another form's file, are
// rows of tests/support/unadjusted_pages.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/adjustment.h"
#include "engine/jpeg/jpeg_page.h"
#include "engine/page_form.h"
#include "engine/png/png_page.h"
#include "engine/tiff/tiff_page.h"
#include "tests/filter/filter_fixture.h"
#include "tests/jpeg/jpeg_builder.h"
#include "tests/png/png_test_files.h"
#include "tests/support/test_printers.h"
#include "tests/tiff/tiff_test_files.h"
#include "tools/common/simulated_driver.h"

namespace {

// A 4:2:0 colour page of 3 x 2 MCUs: a few hundred bytes.
std::vector<uint8_t> ColourJpegPage() {
    return BuildColourJpeg420(45, 29);
}

// A colour page of 40 x 12 with a pHYs and a tEXt chunk: about two kilobytes.
std::vector<uint8_t> ColourPngPage() {
    png_test::PageRecipe recipe;
    recipe.width = 40;
    recipe.height = 12;
    recipe.extra = {png_test::Chunk("pHYs", {0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23, 1}),
                    png_test::Chunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'p', 'a', 'g', 'e'})};
    return png_test::Page(recipe);
}

// Two grey pages of 16 x 8 and 24 x 12, little-endian, uncompressed: a few hundred bytes.
std::vector<uint8_t> TwoPageTiff() {
    TestTiff tiff;
    tiff.Add(TestGreyPage());
    TestTiffPage second = TestGreyPage(24, 12);
    second.strips = TestTiffStrips(TestTiffRows(24, 12, 7), 24, 4);
    tiff.Add(second);
    return tiff.Build();
}

struct FormTransferCase {
    const char* name;
    std::vector<const GUID*> itemFormats;  // every item format the form serves
    std::vector<uint8_t> (*page)();
    AdjustPageFile adjust;
    LONG width, height;  // of the (first) page, for a preview's scan area
};

void PrintTo(const FormTransferCase& c, std::ostream* os) {
    *os << c.name;
}

const FormTransferCase kFormTransferCases[] = {
    {"jpeg", {&WiaImgFmt_JPEG, &WiaImgFmt_EXIF}, ColourJpegPage, AdjustJpegPage, 45, 29},
    {"png", {&WiaImgFmt_PNG}, ColourPngPage, AdjustPngPage, 40, 12},
    {"tiff_two_pages", {&WiaImgFmt_TIFF}, TwoPageTiff, AdjustTiffPage, 16, 8},
};

// What the form writes for `file`: the expected content of the application's stream.
std::vector<uint8_t> FormResult(const FormTransferCase& c, const std::vector<uint8_t>& file,
                                LONG brightness, LONG contrast) {
    ComPtr<IStream> destination = EmptyStream();
    const PageAnswer answer =
        c.adjust(file.data(), file.size(), destination.get(), Adjustment(brightness, contrast));
    EXPECT_TRUE(answer.IsAdjusted()) << (answer.check ? answer.check : "failed");
    return StreamBytes(destination.get());
}

simulated::DriverOptions FormChunksOf64() {
    simulated::DriverOptions options;
    options.chunkBytes = 64;
    return options;
}

class FormTransferTest : public TraceCatchingAcquisitionTest,
                         public testing::WithParamInterface<FormTransferCase> {};

TEST_P(FormTransferTest, AnItemIsAdjustedAtTheEndOfStreamWithZeroToldMeanwhile) {
    const FormTransferCase& c = GetParam();
    const std::vector<uint8_t> page = c.page();
    const struct { LONG brightness, contrast; } settings[] = {{150, 300}, {-200, 100}, {0, -500}};
    for (const GUID* format : c.itemFormats) {
        for (const auto& s : settings) {
            SCOPED_TRACE(testing::Message()
                         << "item format " << testing::PrintToString(*format) << ", brightness "
                         << s.brightness << ", contrast " << s.contrast);
            const std::vector<uint8_t> expected = FormResult(c, page, s.brightness, s.contrast);
            ASSERT_NE(expected, page);
            Initialise(s.brightness, s.contrast);
            item->SetGuid(WIA_IPA_FORMAT, *format);
            const simulated::TransferRecord run =
                simulated::RunDriverTransfer(AsCallback(filter.get()), page, FormChunksOf64());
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
            filter.reset();
        }
    }
}

TEST_P(FormTransferTest, BothSettingsZeroPassThePageThroughUnbuffered) {
    const FormTransferCase& c = GetParam();
    Initialise(0, 0);
    item->SetGuid(WIA_IPA_FORMAT, *c.itemFormats.front());
    const std::vector<uint8_t> page = c.page();
    const simulated::TransferRecord run =
        simulated::RunDriverTransfer(AsCallback(filter.get()), page, FormChunksOf64());
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), page);
    // The driver's own counts, as they arrive.
    EXPECT_EQ(app->Messages().front().params.ulTransferredBytes, 64u);
    EXPECT_EQ(app->Messages().front().streamSize, 64u);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, page.size());
}

TEST_P(FormTransferTest, APreviewInTheFormArrivesAsGivenWithOneTraceLine) {
    const FormTransferCase& c = GetParam();
    Initialise(0, 0);
    const RECT area{0, 0, c.width, c.height};
    ComPtr<FakeItem> child = MakePreviewChild(100, 200, 100, area);
    child->SetGuid(WIA_IPA_FORMAT, *c.itemFormats.front());
    const std::vector<uint8_t> page = c.page();
    ComPtr<IStream> input = StreamWithBytes(page);
    CaughtTraceLines().clear();
    ASSERT_HR_EQ(filter->FilterPreviewImage(0, child.get(), area, input.get()), S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), page);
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

INSTANTIATE_TEST_SUITE_P(Forms, FormTransferTest, testing::ValuesIn(kFormTransferCases),
                         [](const testing::TestParamInfo<FormTransferCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
