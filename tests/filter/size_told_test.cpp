// The size the application is told at the end of a buffered image: the bytes of this file its
// stream took, whatever the stream held before, however a write into it failed, and when a
// write stored less than it was given.
#include <algorithm>
#include <climits>
#include <ostream>

#include <gtest/gtest.h>

#include "tests/filter/filter_fixture.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/short_writing_stream.h"
#include "tests/support/test_printers.h"
#include "tools/common/simulated_driver.h"

namespace {

using test_bitmaps::BitmapBuilder;
using test_bitmaps::GreyBitmap;

constexpr ULONG64 kBlock = 64 * 1024;

// 91,078 bytes: the adjusted file takes two 64 KiB writes.
std::vector<uint8_t> ToldGreyPage() {
    return GreyBitmap(300, 300,
                      [](LONG x, LONG y) { return static_cast<uint8_t>((x + 2 * y) & 0xFF); });
}

// 67,854 bytes of 24-bit pixels: two writes as well.
std::vector<uint8_t> ColourPage() {
    return BitmapBuilder(150, 150, 24)
        .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(0x203040 + x * 0x010000 + y); })
        .Build();
}

// 100 KiB the application's stream already held, none of it from the image.
std::vector<uint8_t> EarlierContent() {
    return std::vector<uint8_t>(100 * 1024, 0x5A);
}

enum class Path { Adjusted, CopiedUnadjusted };

struct SizeCase {
    const char* name;
    Path path;
    bool colour;
    bool prefilled;
    int failingWrite;  // 0: none
    int shortFrom;     // 0: none; otherwise Writes from this one on store 1,000 bytes
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.name << ": " << (c.colour ? "colour" : "grey") << " page "
         << (c.path == Path::Adjusted ? "adjusted" : "copied unadjusted") << " into "
         << (c.prefilled ? "a stream holding 100 KiB" : "an empty stream");
    if (c.failingWrite)
        *out << ", write " << c.failingWrite << " failing";
    if (c.shortFrom)
        *out << ", writes from " << c.shortFrom << " on short";
}

class SizeToldTest : public AcquisitionTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeToldTest, TheApplicationIsToldTheBytesItsStreamTookOfThisFile) {
    const SizeCase& c = GetParam();
    const bool fails = c.failingWrite != 0 || c.shortFrom != 0;
    const std::vector<uint8_t> page = c.colour ? ColourPage() : ToldGreyPage();
    Initialise(100, 0);
    // The image the application should get, and the writes it takes.
    const std::vector<uint8_t> expected =
        c.path == Path::Adjusted ? EngineResult(page, 100, 0) : page;
    ASSERT_GT(expected.size(), kBlock);
    ASSERT_LT(expected.size(), 2 * kBlock);

    // Outermost the counter of what the stream took, then the failing write, then the content.
    ComPtr<IStream> content = c.prefilled ? StreamWithBytes(EarlierContent()) : EmptyStream();
    ComPtr<FaultyStream> failing = FaultyStream::Create(content.get());
    if (c.failingWrite)
        failing->FailNth(StreamOp::Write, c.failingWrite, STG_E_MEDIUMFULL);
    ComPtr<ShortWritingStream> app_stream =
        ShortWritingStream::Create(failing.get(), c.shortFrom ? c.shortFrom : INT_MAX, 1000);
    app->HandOut(app_stream.get());
    if (c.path == Path::CopiedUnadjusted)
        app->AnswerMessageAt(0, S_FALSE);  // stopped at the first progress message

    simulated::DriverOptions options;
    options.chunkBytes = 40000;
    const simulated::TransferRecord run =
        simulated::RunDriverTransfer(AsCallback(filter.get()), page, options);
    ASSERT_TRUE(run.endOfStreamSent);
    EXPECT_HR_EQ(run.endOfStreamAnswer, fails ? STG_E_MEDIUMFULL : S_OK);
    ASSERT_FALSE(app->Messages().empty());
    const ReceivedMessage& end = app->Messages().back();
    ASSERT_EQ(end.params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);

    const ULONG64 told = end.params.ulTransferredBytes;
    EXPECT_EQ(told, app_stream->Stored()) << "told something other than what the stream took";
    if (!fails) {
        EXPECT_EQ(told, expected.size());
    } else {
        EXPECT_LT(told, expected.size()) << "a failed image must not look whole";
    }
    if (c.failingWrite == 1) {
        EXPECT_EQ(told, 0u) << "nothing of this file was written";
    }
    // What the stream took is the start of the file, in its place, and the earlier content
    // past it stays as it was.
    const std::vector<uint8_t> held = StreamBytes(content.get());
    ASSERT_GE(held.size(), told);
    EXPECT_BYTES_EQ(std::vector<uint8_t>(held.begin(), held.begin() + told),
                    std::vector<uint8_t>(expected.begin(), expected.begin() + told));
    if (c.prefilled && fails) {
        EXPECT_TRUE(
            std::all_of(held.begin() + told, held.end(), [](uint8_t b) { return b == 0x5A; }))
            << "bytes past the " << told << " told were changed";
    }
    EXPECT_EQ(filter->IsStopped(), fails || c.path == Path::CopiedUnadjusted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SizeToldTest,
    ::testing::Values(
        SizeCase{"adjusted_grey_whole", Path::Adjusted, false, false, 0, 0},
        SizeCase{"adjusted_grey_prefilled_whole", Path::Adjusted, false, true, 0, 0},
        SizeCase{"adjusted_colour_prefilled_whole", Path::Adjusted, true, true, 0, 0},
        SizeCase{"adjusted_grey_prefilled_first_write_fails", Path::Adjusted, false, true, 1, 0},
        SizeCase{"adjusted_colour_prefilled_first_write_fails", Path::Adjusted, true, true, 1, 0},
        SizeCase{"adjusted_grey_prefilled_second_write_fails", Path::Adjusted, false, true, 2, 0},
        SizeCase{"adjusted_colour_prefilled_second_write_fails", Path::Adjusted, true, true, 2, 0},
        SizeCase{"adjusted_grey_first_write_short", Path::Adjusted, false, false, 0, 1},
        SizeCase{"adjusted_grey_second_write_short", Path::Adjusted, false, false, 0, 2},
        SizeCase{"adjusted_colour_prefilled_second_write_short", Path::Adjusted, true, true, 0, 2},
        SizeCase{"copied_grey_prefilled_whole", Path::CopiedUnadjusted, false, true, 0, 0},
        SizeCase{"copied_grey_prefilled_first_write_fails", Path::CopiedUnadjusted, false, true, 1,
                 0},
        SizeCase{"copied_grey_prefilled_second_write_fails", Path::CopiedUnadjusted, false, true, 2,
                 0},
        SizeCase{"copied_grey_second_write_short", Path::CopiedUnadjusted, false, false, 0, 2}),
    test_printers::CaseName());

}  // namespace
