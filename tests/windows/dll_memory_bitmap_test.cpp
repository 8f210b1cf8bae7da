// MEMORYBMP items through the real module under the platform's GDI+: each page (a DIB, no file
// header) arrives as the DIB of the bitmap file's output, byte for byte, the count told its
// size; the DIB is also read back, behind a file header of the test's own, by the test's
// independent reader. A page that begins with a file header arrives as the file's output.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tests/support/bitmap_builder.h"
#include "tests/support/malformed_bitmaps.h"
#include "tests/support/malformed_outcome.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/windows/dll_fixture.h"

using namespace dll_tests;
using malformed_bitmaps::Bitmap;
using malformed_bitmaps::Bytes;
using malformed_bitmaps::DibOf;
using malformed_bitmaps::Shape;

namespace {

struct PageCase {
    const char* name;
    Shape shape;
};

void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.name;
}

// The file holding a DIB whose pixels follow a 40-byte header, its masks and its palette.
Bytes FileOf(const Bytes& dib) {
    const uint32_t bits = test_bitmaps::ReadLe16(dib, 14);
    uint32_t palette = test_bitmaps::ReadLe32(dib, 32);
    if (palette == 0 && bits <= 8)
        palette = 1u << bits;
    const uint32_t masks = test_bitmaps::ReadLe32(dib, 16) == BI_BITFIELDS ? 12 : 0;
    Bytes file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    test_bitmaps::WriteLe32(file, 2, static_cast<uint32_t>(dib.size() + 14));
    test_bitmaps::WriteLe32(file, 10, 14 + 40 + masks + 4 * palette);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

class DllMemoryBitmapTest : public DllAcquisitionTest,
                            public ::testing::WithParamInterface<PageCase> {};

TEST_P(DllMemoryBitmapTest, DibIsTheFilesOutputWithoutItsFileHeader) {
    const PageCase& c = GetParam();
    const Bytes file = Bitmap(c.shape);
    const Bytes asFile = Acquire(150, 300, file);
    ASSERT_GT(asFile.size(), 54u);
    format_ = WiaImgFmt_MEMORYBMP;
    const Bytes asDib = Acquire(150, 300, DibOf(file));
    EXPECT_BYTES_EQ(asDib, DibOf(asFile));

    test_bitmaps::ParsedBitmap read;
    std::string error;
    ASSERT_TRUE(test_bitmaps::ReadBitmap(FileOf(asDib), &read, &error)) << error;
    EXPECT_EQ(read.width, c.shape.width);
    EXPECT_EQ(read.height, c.shape.height);
}

INSTANTIATE_TEST_SUITE_P(Pages, DllMemoryBitmapTest,
                         ::testing::Values(PageCase{"grey_320x240", {320, 240, 8}},
                                           PageCase{"rgb24_200x150", {200, 150, 24}},
                                           PageCase{"rgb32", {31, 20, 32}},
                                           PageCase{"bitfields32", {31, 20, 32, false, true}},
                                           PageCase{"rgb555", {31, 20, 16}},
                                           PageCase{"rgb565", {31, 20, 16, false, true}},
                                           PageCase{"mono1", {31, 20, 1}}),
                         test_printers::CaseName());

TEST_F(DllMemoryBitmapTest, PageBeginningWithAFileHeaderIsTheFile) {
    const Bytes file = Bitmap({31, 20, 24});
    const Bytes asBmp = Acquire(150, 300, file);
    format_ = WiaImgFmt_MEMORYBMP;
    EXPECT_BYTES_EQ(Acquire(150, 300, file), asBmp);
}

// A DIB of a kind the engine refuses gets the file's answer from the real module.
TEST_F(DllMemoryBitmapTest, RefusedDibGetsTheFilesAnswer) {
    const Bytes file = Bitmap({9, 4, 4});
    const simulated::TransferRecord asFile = Transfer(150, 300, file);
    format_ = WiaImgFmt_MEMORYBMP;
    const simulated::TransferRecord asDib = Transfer(150, 300, DibOf(file));
    EXPECT_HR_EQ(asDib.endOfStreamAnswer, asFile.endOfStreamAnswer);
}

// Every refused DIB kind and hostile DIB header through the real module: the engine's refusal
// code, or the page as the driver wrote it; never more, and never foreign bytes.
TEST_F(DllMemoryBitmapTest, RefusedDibsGetTheirRefusalOrArriveAsWritten) {
    format_ = WiaImgFmt_MEMORYBMP;
    for (const malformed_bitmaps::Named& row : malformed_bitmaps::RefusedDibs()) {
        const simulated::TransferRecord run = Transfer(150, 300, row.bytes);
        const Bytes received = app_->LastStream() ? StreamBytes(app_->LastStream()) : Bytes();
        EXPECT_TRUE(RefusedOrAsWritten(row, run.endOfStreamAnswer, received));
    }
}

}  // namespace
