// MEMORYBMP items through the filter, in both builds: the page is a DIB (no file header),
// adjusted as the bitmap file holding it and delivered as that file's output without its file
// header, the count told its size; a page that begins with a file header is the file it is;
// a DIB of a kind the engine refuses gets the file's answer; a MEMORYBMP item's DIB preview
// is a DIB too.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tests/filter/filter_fixture.h"
#include "tests/support/malformed_bitmaps.h"
#include "tests/support/malformed_outcome.h"
#include "tests/support/test_printers.h"
#include "tools/common/simulated_driver.h"

namespace {

using malformed_bitmaps::Bitmap;
using malformed_bitmaps::Bytes;
using malformed_bitmaps::DibOf;
using malformed_bitmaps::Shape;

struct PageCase {
    const char* name;
    Shape shape;
};

void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.name;
}

class MemoryBitmapTest : public AcquisitionTest, public ::testing::WithParamInterface<PageCase> {
  protected:
    simulated::TransferRecord Transfer(const Bytes& page) {
        Initialise(150, 300);
        item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_MEMORYBMP);
        return simulated::RunDriverTransfer(AsCallback(filter.get()), page);
    }
};

// The sizes among them: a grey DIB of 77,864 bytes (320 x 240) and a colour one of
// 90,040 bytes (200 x 150 at 24 bits).
TEST_P(MemoryBitmapTest, DibIsTheFilesOutputWithoutItsFileHeader) {
    const PageCase& c = GetParam();
    const Bytes file = Bitmap(c.shape);
    ULONG64 fileSize = 0;
    const Bytes expected = DibOf(EngineResult(file, 150, 300, &fileSize));
    ASSERT_EQ(expected.size(), fileSize - 14);
    const simulated::TransferRecord run = Transfer(DibOf(file));
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_FALSE(filter->IsStopped());
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), expected);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, expected.size());
}

INSTANTIATE_TEST_SUITE_P(Pages, MemoryBitmapTest,
                         ::testing::Values(PageCase{"grey_320x240", {320, 240, 8}},
                                           PageCase{"rgb24_200x150", {200, 150, 24}},
                                           PageCase{"rgb32", {61, 40, 32}},
                                           PageCase{"bitfields32", {61, 40, 32, false, true}},
                                           PageCase{"rgb555", {61, 40, 16}},
                                           PageCase{"rgb565", {61, 40, 16, false, true}},
                                           PageCase{"mono1", {61, 40, 1}},
                                           PageCase{"grey_top_down", {61, 40, 8, true}}),
                         test_printers::CaseName());

// Some drivers write a file header on a MEMORYBMP page: it is then the file, adjusted as one.
TEST_F(MemoryBitmapTest, PageBeginningWithAFileHeaderIsTheFile) {
    const Bytes file = Bitmap({61, 40, 24});
    ULONG64 size = 0;
    const Bytes expected = EngineResult(file, 150, 300, &size);
    const simulated::TransferRecord run = Transfer(file);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), expected);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, size);
}

// A DIB of a kind the engine refuses gets what the file holding it gets, less its file header:
// the same answer to the driver, and the application the same page.
TEST_F(MemoryBitmapTest, RefusedDibGetsTheFilesAnswer) {
    for (const Shape& shape : {Shape{9, 4, 4}, Shape{9, 4, 2}}) {
        const Bytes file = Bitmap(shape);
        Initialise(150, 300);
        item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_BMP);
        const simulated::TransferRecord asFile =
            simulated::RunDriverTransfer(AsCallback(filter.get()), file);
        const Bytes fileReceived = StreamBytes(app->LastStream());
        const ULONG64 fileTold = app->Messages().back().params.ulTransferredBytes;

        const simulated::TransferRecord asDib = Transfer(DibOf(file));
        EXPECT_HR_EQ(asDib.endOfStreamAnswer, asFile.endOfStreamAnswer) << shape.bits << " bits";
        EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), DibOf(fileReceived));
        EXPECT_EQ(app->Messages().back().params.ulTransferredBytes,
                  fileTold >= 14 ? fileTold - 14 : fileTold);
    }
}

// A MEMORYBMP item's preview: a DIB preview is adjusted and cropped as the file holding it,
// and comes out as that file's preview less its file header; a file preview stays a file.
TEST_F(MemoryBitmapTest, PreviewOfAMemoryBitmapItem) {
    for (const Shape& shape : {Shape{40, 30, 8}, Shape{40, 30, 24}, Shape{40, 30, 1}}) {
        const Bytes file = Bitmap(shape);
        const RECT area{3, 2, 25, 19};
        Initialise(0, 0);
        ComPtr<FakeItem> child = MakePreviewChild(150, 300, 100, area);
        ComPtr<IStream> input = StreamWithBytes(file);
        ASSERT_HR_EQ(filter->FilterPreviewImage(0, child.get(), RECT{0, 0, 40, 30}, input.get()),
                     S_OK);
        const Bytes asFile = StreamBytes(app->LastStream());

        child->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_MEMORYBMP);
        input = StreamWithBytes(DibOf(file));
        EXPECT_HR_EQ(filter->FilterPreviewImage(0, child.get(), RECT{0, 0, 40, 30}, input.get()),
                     S_OK)
            << shape.bits << " bits";
        EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), DibOf(asFile));

        input = StreamWithBytes(file);
        EXPECT_HR_EQ(filter->FilterPreviewImage(0, child.get(), RECT{0, 0, 40, 30}, input.get()),
                     S_OK);
        EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), asFile);
    }
}

// Every refused DIB kind and hostile DIB header: the engine's refusal code, or the page as the
// driver wrote it; never more, and never foreign bytes.
TEST_F(MemoryBitmapTest, RefusedDibsGetTheirRefusalOrArriveAsWritten) {
    for (const malformed_bitmaps::Named& row : malformed_bitmaps::RefusedDibs()) {
        const simulated::TransferRecord run = Transfer(row.bytes);
        const Bytes received = app->LastStream() ? StreamBytes(app->LastStream()) : Bytes();
        EXPECT_TRUE(RefusedOrAsWritten(row, run.endOfStreamAnswer, received));
    }
}

}  // namespace
