// Through the real module: the size the application is told is the bytes of this file its
// stream took (a stream that held 100 KiB before, a failing write, writes that store less than
// they are given); items of a format that is not a bitmap file reach the application as the
// driver wrote them, a JPEG item is adjusted as JPEG, a PNG item as PNG; a call made while
// another is at work on the same filter object is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>

#include "platform/bstr.h"
#include "tests/jpeg/jpeg_builder.h"
#include "tests/png/png_test_files.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/short_writing_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/windows/dll_fixture.h"

using namespace dll_tests;

namespace {

// 91,078 bytes: the adjusted file takes two 64 KiB writes.
std::vector<uint8_t> GreyPage() {
    // The size is 1,078 bytes of headers and palette plus 300 rows of 300 bytes, which need no
    // padding. The second write of the adjusted file therefore carries 91,078 - 65,536 = 25,542
    // bytes.
    return test_bitmaps::GreyBitmap(
        300, 300, [](LONG x, LONG y) { return static_cast<uint8_t>((x + 2 * y) & 0xFF); });
}

class DllSizeToldTest : public DllAcquisitionTest {
  protected:
    // The caller owns the returned reference to the filter and must drop it before TearDown asks
    // whether the module can be unloaded.
    ComPtr<IWiaTransferCallback> DriverSide() {
        ComPtr<IWiaTransferCallback> side;
        EXPECT_HR_EQ(filter_->QueryInterface(IID_IWiaTransferCallback, side.put_void()), S_OK);
        return side;
    }

    // One image into `appStream`, with the item's settings already made.
    simulated::TransferRecord Run(IStream* appStream, const std::vector<uint8_t>& file) {
        app_->HandOut(appStream);
        EXPECT_HR_EQ(filter_->InitializeFilter(item_.get(), app_.get()), S_OK);
        simulated::DriverOptions options;
        options.chunkBytes = 40000;
        return simulated::RunDriverTransfer(DriverSide().get(), file, options);
    }

    // Uses EXPECT because the ASSERT macros need a function returning void. Without messages the
    // answer is the largest 64-bit value, which no real size equals, so the caller's comparison
    // fails as well.
    ULONG64 ToldAtTheEnd() const {
        EXPECT_FALSE(app_->Messages().empty());
        if (app_->Messages().empty())
            return ~0ull;
        EXPECT_EQ(app_->Messages().back().params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
        return app_->Messages().back().params.ulTransferredBytes;
    }
};

struct StreamCase {
    const char* name;
    bool adjusted;     // else stopped first: the buffered image is copied unadjusted
    int failingWrite;  // 0: none
    int shortFrom;     // 0: none; Writes from this one on store 1,000 bytes
};

void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.name << ": grey page " << (c.adjusted ? "adjusted" : "copied unadjusted")
         << " into a stream holding 100 KiB";
    if (c.failingWrite)
        *out << ", write " << c.failingWrite << " failing";
    if (c.shortFrom)
        *out << ", writes from " << c.shortFrom << " on short";
}

class DllPrefilledStreamTest : public DllSizeToldTest,
                               public ::testing::WithParamInterface<StreamCase> {};

TEST_P(DllPrefilledStreamTest, ToldTheBytesOfThisFileTheStreamTook) {
    const StreamCase& c = GetParam();
    const bool fails = c.failingWrite || c.shortFrom;
    const std::vector<uint8_t> page = GreyPage();
    item_->SetScanItem(100, 0);
    if (!c.adjusted)
        app_->AnswerMessageAt(app_->Messages().size(), S_FALSE);  // stopped at the first
    ComPtr<IStream> content = StreamWithBytes(std::vector<uint8_t>(100 * 1024, 0x5A));
    ComPtr<FaultyStream> failing = FaultyStream::Create(content.get());
    if (c.failingWrite)
        failing->FailNth(StreamOp::Write, c.failingWrite, STG_E_MEDIUMFULL);
    ComPtr<ShortWritingStream> counted =
        ShortWritingStream::Create(failing.get(), c.shortFrom ? c.shortFrom : INT_MAX, 1000);
    const simulated::TransferRecord run = Run(counted.get(), page);
    ASSERT_TRUE(run.endOfStreamSent);
    EXPECT_HR_EQ(run.endOfStreamAnswer, fails ? STG_E_MEDIUMFULL : S_OK);

    const ULONG64 told = ToldAtTheEnd();
    EXPECT_EQ(told, counted->Stored()) << "told something other than what the stream took";
    const std::vector<uint8_t> held = StreamBytes(content.get());
    ASSERT_GE(held.size(), told);
    if (!fails) {
        // The whole file at the start of the stream, read back by this project's reader.
        test_bitmaps::ParsedBitmap out;
        std::string error;
        ASSERT_TRUE(test_bitmaps::ReadBitmap(
            std::vector<uint8_t>(held.begin(), held.begin() + told), &out, &error))
            << error;
        EXPECT_EQ(out.width, 300);
        EXPECT_EQ(told, page.size());
    } else {
        EXPECT_LT(told, page.size());
        if (c.failingWrite == 1) {
            EXPECT_EQ(told, 0u);
        }
        EXPECT_TRUE(
            std::all_of(held.begin() + told, held.end(), [](uint8_t b) { return b == 0x5A; }))
            << "bytes past the " << told << " told were changed";
    }
}

// The adjusted and the copied image take different ways to the stream, so each goes through the
// same four situations.
INSTANTIATE_TEST_SUITE_P(Cases, DllPrefilledStreamTest,
                         ::testing::Values(StreamCase{"adjusted_whole", true, 0, 0},
                                           StreamCase{"adjusted_first_write_fails", true, 1, 0},
                                           StreamCase{"adjusted_second_write_fails", true, 2, 0},
                                           StreamCase{"adjusted_second_write_short", true, 0, 2},
                                           StreamCase{"copied_whole", false, 0, 0},
                                           StreamCase{"copied_first_write_fails", false, 1, 0},
                                           StreamCase{"copied_second_write_fails", false, 2, 0},
                                           StreamCase{"copied_second_write_short", false, 0, 2}),
                         test_printers::CaseName());

// The signature is only the beginning of the item; the test fills up the rest with bytes that are
// no real image data.
struct FormatCase {
    const char* name;
    const GUID* format;
    std::vector<uint8_t> signature;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name << " item, brightness 150";
}

class DllNonBitmapFormatTest : public DllSizeToldTest,
                               public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DllNonBitmapFormatTest, ReachesTheApplicationAsTheDriverWroteIt) {
    const FormatCase& c = GetParam();
    item_->SetScanItem(150, 0);
    item_->SetGuid(WIA_IPA_FORMAT, *c.format);
    std::vector<uint8_t> file = c.signature;
    while (file.size() < 100000)
        file.push_back(static_cast<uint8_t>(file.size() * 13));
    ComPtr<IStream> appStream = EmptyStream();
    const simulated::TransferRecord run = Run(appStream.get(), file);
    EXPECT_HR_EQ(run.getNextStream, S_OK);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(appStream.get()), file);
    // The driver's own counts: 40,000 bytes a write.
    const ULONG64 sent[] = {40000, 80000, 100000, 100000};
    ASSERT_EQ(app_->Messages().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(app_->Messages()[i].params.ulTransferredBytes, sent[i]) << "message " << i;
}

INSTANTIATE_TEST_SUITE_P(Formats, DllNonBitmapFormatTest,
                         ::testing::Values(FormatCase{
                             "GIF", &WiaImgFmt_GIF, {'G', 'I', 'F', '8', '9', 'a'}}),
                         test_printers::CaseName());

// A JPEG item is the JPEG form's: buffered (the application told 0 bytes meanwhile) and
// adjusted at its end of stream into a JPEG, told its true size.
TEST_F(DllSizeToldTest, AJpegItemIsToldZeroThenTheSizeOfTheAdjustedFile) {
    item_->SetScanItem(150, 300);
    item_->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_JPEG);
    const std::vector<uint8_t> page = BuildColourJpeg420(300, 200);
    ComPtr<IStream> appStream = EmptyStream();
    const simulated::TransferRecord run = Run(appStream.get(), page);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    const std::vector<uint8_t> received = StreamBytes(appStream.get());
    ASSERT_GE(received.size(), 4u);
    EXPECT_NE(received, page);
    EXPECT_EQ(received[0], 0xFF);
    EXPECT_EQ(received[1], 0xD8);
    const auto& messages = app_->Messages();
    ASSERT_GE(messages.size(), 2u);
    for (size_t i = 0; i + 1 < messages.size(); ++i)
        EXPECT_EQ(messages[i].params.ulTransferredBytes, 0u) << "message " << i;
    EXPECT_EQ(messages.back().params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
    EXPECT_EQ(messages.back().params.ulTransferredBytes, received.size());
}

// A PNG item is the PNG form's: buffered (the application told 0 bytes meanwhile) and adjusted
// at its end of stream into a PNG, told its true size.
TEST_F(DllSizeToldTest, APngItemIsToldZeroThenTheSizeOfTheAdjustedFile) {
    item_->SetScanItem(150, 300);
    item_->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_PNG);
    png_test::PageRecipe recipe;
    recipe.width = 300;
    recipe.height = 200;
    const std::vector<uint8_t> page = png_test::Page(recipe);
    ComPtr<IStream> appStream = EmptyStream();
    const simulated::TransferRecord run = Run(appStream.get(), page);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    const std::vector<uint8_t> received = StreamBytes(appStream.get());
    ASSERT_GE(received.size(), 8u);
    EXPECT_NE(received, page);
    EXPECT_TRUE(std::equal(page.begin(), page.begin() + 8, received.begin()));
    const auto& messages = app_->Messages();
    ASSERT_GE(messages.size(), 2u);
    for (size_t i = 0; i + 1 < messages.size(); ++i)
        EXPECT_EQ(messages[i].params.ulTransferredBytes, 0u) << "message " << i;
    EXPECT_EQ(messages.back().params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
    EXPECT_EQ(messages.back().params.ulTransferredBytes, received.size());
}

TEST_F(DllSizeToldTest, ACallWhileAnotherIsAtWorkIsRefusedAsBusy) {
    item_->SetScanItem(100, 0);
    ASSERT_HR_EQ(filter_->InitializeFilter(item_.get(), app_.get()), S_OK);
    ComPtr<IWiaTransferCallback> side = DriverSide();
    const Bstr name(L"Flatbed");
    const Bstr fullName(L"0000\\Root\\Flatbed");
    // Starts as success, so the check for ERROR_BUSY also fails if the nested call is never made.
    HRESULT during = S_OK;
    IStream* refused = nullptr;
    // Runs while the application double is being called, and so while the filter is still inside
    // the TransferCallback made below.
    app_->DuringCalls(
        [&] { during = side->GetNextStream(0, name.get(), fullName.get(), &refused); });
    WiaTransferParams status = {WIA_TRANSFER_MSG_STATUS, 10, 10, S_OK};
    EXPECT_HR_EQ(side->TransferCallback(0, &status), S_OK);
    // The function refers to local variables and would run again during the acquisition below, so
    // it is taken out first.
    app_->DuringCalls(nullptr);
    EXPECT_HR_EQ(during, HRESULT_FROM_WIN32(ERROR_BUSY));
    EXPECT_EQ(refused, nullptr);
    side.reset();
    // The filter object still serves an image whole.
    const std::vector<uint8_t> received = Acquire(100, 0, GreyPage());
    // The full size shows that neither the refused call nor the outer one left the filter marked
    // as busy.
    EXPECT_EQ(received.size(), GreyPage().size());
}

}  // namespace
