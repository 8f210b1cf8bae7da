// What AdjustBitmapStream answers: refused only by a named check before the destination is
// touched (each check's name as the trace line gives it), failed for every stream call that
// fails, whatever its code (the engine's own refusal codes among them), adjusted with the size.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "engine/page_answer.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

using test_bitmaps::BitmapBuilder;

// "failed" is told by elimination, without asking IsFailed, so an answer that is neither adjusted
// nor refused prints as failed.
const char* OutcomeName(const PageAnswer& answer) {
    return answer.IsAdjusted() ? "adjusted" : answer.IsRefused() ? "refused" : "failed";
}

// The grey values stay within a byte, so none wraps: the largest, at x = 11 and y = 5, is 11 * 17
// + 5 * 5 = 212.
std::vector<uint8_t> AnswerGreyPage() {
    return BitmapBuilder(12, 6, 8)
        .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 17 + y * 5); })
        .Build();
}

std::vector<uint8_t> AnswerColourPage() {
    // The three channels rise by different steps and no byte carries into the next: at x = 9, y =
    // 5 they are 9 * 11 + 5 = 104, 9 * 7 + 15 = 78 and 9 * 3 + 25 = 52.
    return BitmapBuilder(10, 6, 24)
        .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 0x0B0703 + y * 0x010305); })
        .Build();
}

// One file the engine must refuse. The name also ends the test's own name, so it must be unique
// and keep to letters, digits and underscores.
struct RefusedCase {
    const char* name;
    std::vector<uint8_t> bytes;
    HRESULT code;
    // Compared with PageAnswer::check by its text, not its address, so a check reworded in the
    // engine must be reworded here too.
    const char* check;
};

// GoogleTest finds this through argument-dependent lookup when it prints a parameter; the file is
// told by its length instead of its bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name << " (" << c.bytes.size() << " bytes)";
}

// Five of the eight cases share ERROR_INVALID_DATA, so the code alone could not show which check
// refused the file; the check's text does.
std::vector<RefusedCase> RefusedCases() {
    const HRESULT invalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    const HRESULT pixelFormat = HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT);
    std::vector<uint8_t> cut = AnswerGreyPage();
    // Keeps the 14-byte file header and 6 bytes of the info header, so the signature is still
    // there and the cut header is what must be found.
    cut.resize(20);
    std::vector<uint8_t> missing = AnswerColourPage();
    // A row of 10 pixels takes 30 bytes, padded to 32, so six rows take 192. Without the last 60
    // bytes, 132 remain: the headers are whole, and the last stored row and 28 bytes of the one
    // before it are missing.
    missing.resize(missing.size() - 60);
    return {
        {"no_signature", std::vector<uint8_t>(300, 0xEE), invalidData, "no bitmap file signature"},
        {"cut_short", cut, invalidData, "a header cut short"},
        {"two_bit", BitmapBuilder(8, 4, 2).Build(), pixelFormat,
         "a bit count or compression not adjusted"},
        {"sixteen_bit_masks", BitmapBuilder(8, 4, 16).BitFields(0xF00, 0xF0, 0xF).Build(),
         pixelFormat, "bit-field masks not adjusted"},
        {"grey_header",
         BitmapBuilder(5, 3, 8)
             .EditHeaders([](BITMAPFILEHEADER&, BITMAPINFOHEADER& info) { info.biSizeImage = 5; })
             .Build(),
         invalidData, "a malformed 8-bit header"},
        {"page_cap",
         BitmapBuilder(4, 4, 24)
             .EditHeaders([](BITMAPFILEHEADER&, BITMAPINFOHEADER& info) {
                 // The header claims 10,000,000,000 pixels, more than 32 bits can count, while the
                 // file holds 4 by 4. Its pixels are therefore missing as well, and the case
                 // expects the cap to be the check that answers.
                 info.biWidth = 100000;
                 info.biHeight = 100000;
             })
             .Build(),
         invalidData, "a page over the pixel cap"},
        {"pixels_missing", missing, invalidData, "pixel data that has not arrived"},
        {"decoder_refuses", BitmapBuilder(6, 4, 24).InfoHeaderSize(52).Build(),
         HRESULT_FROM_WIN32(ERROR_UNSUPPORTED_TYPE), "the platform's decoder refuses the file"},
    };
}

class RefusedAnswer : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedAnswer, NamesTheCheckAndTouchesNothing) {
    const RefusedCase& c = GetParam();
    ComPtr<IStream> source = StreamWithBytes(c.bytes);
    // No fault is armed here: the wrapper serves to count the writes.
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(source && destination);
    const PageAnswer answer = AdjustBitmapStream(source.get(), destination.get(), {120, 250});
    ASSERT_TRUE(answer.IsRefused())
        << OutcomeName(answer) << " " << test_printers::HResultText(answer.code);
    EXPECT_HR_EQ(answer.code, c.code);
    // Stops the test on a null check, since building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(answer.check, nullptr);
    EXPECT_EQ(std::string(answer.check), c.check);
    EXPECT_EQ(answer.sizeTold, 0u);
    EXPECT_EQ(destination->Calls(StreamOp::Write), 0);
    // The size is looked at besides the write count, because a SetSize could grow the stream
    // without a Write.
    EXPECT_EQ(StreamSize(destination->inner()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Checks, RefusedAnswer, ::testing::ValuesIn(RefusedCases()),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             // GoogleTest puts this after the suite and test names, so one case
                             // can be run alone by its name.
                             return std::string(info.param.name);
                         });

// Codes a stream may answer that are also the engine's own refusal codes.
std::vector<HRESULT> StreamCodesLikeRefusals() {
    // Three of these are codes that RefusedCases expects. If the outcome were worked out from the
    // code alone, such a stream error would pass for a refusal.
    return {HRESULT_FROM_WIN32(ERROR_INVALID_DATA), HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT),
            HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), HRESULT_FROM_WIN32(ERROR_UNSUPPORTED_TYPE)};
}

// The parameter is the code that the faulty stream answers with.
class StreamFailureAnswer : public ::testing::TestWithParam<HRESULT> {};

// The destination's first Write fails and stores nothing: failed, 0 bytes told, for either path.
TEST_P(StreamFailureAnswer, AFailingDestinationWriteIsAFailure) {
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "24 bits" : "8 bits");
        ComPtr<IStream> source = StreamWithBytes(colour ? AnswerColourPage() : AnswerGreyPage());
        ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
        ASSERT_TRUE(source && destination);
        destination->FailNth(StreamOp::Write, 1, GetParam());
        const PageAnswer answer = AdjustBitmapStream(source.get(), destination.get(), {120, 250});
        EXPECT_TRUE(answer.IsFailed()) << OutcomeName(answer);
        EXPECT_HR_EQ(answer.code, GetParam());
        EXPECT_EQ(answer.sizeTold, 0u);
        // The failing call is counted too, so 1 means that the engine neither tried the write
        // again nor went on to another.
        EXPECT_EQ(destination->Calls(StreamOp::Write), 1);
    }
}

// Every Read of the source failing in turn: failed, never refused, whatever the code.
TEST_P(StreamFailureAnswer, AFailingSourceReadIsAFailure) {
    for (const bool colour : {false, true}) {
        const std::vector<uint8_t> page = colour ? AnswerColourPage() : AnswerGreyPage();
        // Counted in a run without faults, so the loop below follows the engine if its number of
        // reads changes.
        int reads = 0;
        {
            ComPtr<FaultyStream> counted = FaultyStream::Create(StreamWithBytes(page).get());
            ASSERT_TRUE(counted);
            ComPtr<IStream> out = EmptyStream();
            // The counting run must reach its end: one that stopped early would give too low a
            // count and leave later reads untested.
            ASSERT_TRUE(AdjustBitmapStream(counted.get(), out.get(), {120, 250}).IsAdjusted());
            reads = counted->Calls(StreamOp::Read);
        }
        // With no reads the loop would not run and the test would pass without testing anything.
        ASSERT_GT(reads, 0);
        for (int k = 1; k <= reads; ++k) {
            SCOPED_TRACE(std::string(colour ? "24 bits" : "8 bits") + ", read " +
                         std::to_string(k) + " of " + std::to_string(reads));
            // New streams for each k, so that positions, call counts and output from the pass
            // before do not carry over.
            ComPtr<FaultyStream> source = FaultyStream::Create(StreamWithBytes(page).get());
            ComPtr<IStream> destination = EmptyStream();
            ASSERT_TRUE(source && destination);
            source->FailNth(StreamOp::Read, k, GetParam());
            const PageAnswer answer =
                AdjustBitmapStream(source.get(), destination.get(), {120, 250});
            EXPECT_TRUE(answer.IsFailed()) << OutcomeName(answer);
            EXPECT_HR_EQ(answer.code, GetParam());
            // Compared with the stream's real size and not with 0, so the test also holds if a
            // read fails after part of the output was written.
            EXPECT_EQ(answer.sizeTold, StreamSize(destination.get()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RefusalCodes, StreamFailureAnswer,
                         ::testing::ValuesIn(StreamCodesLikeRefusals()),
                         [](const ::testing::TestParamInfo<HRESULT>& info) {
                             // Room for "x", eight hex digits and the terminating null, 10
                             // characters in all; ERROR_INVALID_DATA gives x8007000D. The cast
                             // matches %X, which takes an unsigned int.
                             char name[16];
                             std::snprintf(name, sizeof name, "x%08X",
                                           static_cast<unsigned>(info.param));
                             return std::string(name);
                         });

TEST(AdjustedAnswer, TellsTheSizeWritten) {
    ComPtr<IStream> source = StreamWithBytes(AnswerGreyPage());
    ComPtr<IStream> destination = EmptyStream();
    const PageAnswer answer = AdjustBitmapStream(source.get(), destination.get(), {120, 250});
    ASSERT_TRUE(answer.IsAdjusted()) << OutcomeName(answer);
    EXPECT_HR_EQ(answer.code, S_OK);
    // A check's name belongs to a refusal, so an adjusted page must carry none.
    EXPECT_EQ(answer.check, nullptr);
    // The destination began empty, so its whole size is what this call wrote.
    EXPECT_EQ(answer.sizeTold, StreamSize(destination.get()));
}

}  // namespace
