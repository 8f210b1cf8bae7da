// Hostile sources through the engine, in both builds: each kind is refused before anything is
// decoded or written, no output is larger than its input justifies or holds bytes its input
// did not give, short and failing writes end in a failure, and the size told after one is
// what the destination took.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/hostile_bitmaps.h"
#include "tests/support/malformed_bitmaps.h"
#include "tests/support/malformed_outcome.h"
#include "tests/support/memory_marker.h"
#include "tests/support/sentinels.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

using malformed_bitmaps::Named;
using memory_marker::HoldsMarker;

const HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

struct HostileOutcome {
    HRESULT hr = E_FAIL;
    ULONG64 size = kSentinelSize;
    std::vector<uint8_t> written;
    int destinationCalls = 0;
};

HostileOutcome AdjustHostile(const std::vector<uint8_t>& file, LONG cropLeft = 0, LONG cropTop = 0,
                             LONG cropWidth = 0, LONG cropHeight = 0) {
    HostileOutcome o;
    ComPtr<IStream> source = StreamWithBytes(file);
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    if (!source || !destination)
        return o;
    o.hr = AdjustBitmapStreamCode(source.get(), destination.get(),
                                  {150, 300, {cropLeft, cropTop, cropWidth, cropHeight}}, &o.size);
    o.destinationCalls = destination->Calls(StreamOp::Any);
    o.written = StreamBytes(destination->inner());
    return o;
}

// The whole malformed-bitmap table, hostile rows included: every row ends in its refusal (or,
// where a decoder may take it, a whole file), never larger than 3 x its input + 4 KiB, and a
// refusal leaves the destination untouched and the size as it was.
class HostileTable : public ::testing::TestWithParam<Named> {};

TEST_P(HostileTable, RefusedOrWholeAndNeverLargerThanItsInput) {
    const Named& row = GetParam();
    for (bool crop : {false, true}) {
        SCOPED_TRACE(crop ? "cropped to 1, 1, 5, 4" : "whole");
        const HostileOutcome o =
            crop ? AdjustHostile(row.bytes, 1, 1, 5, 4) : AdjustHostile(row.bytes);
        EXPECT_TRUE(AllowedOutcome(row, o.hr, o.written));
        if (FAILED(o.hr) && std::string(row.name).rfind("hostile_", 0) == 0) {
            EXPECT_EQ(o.destinationCalls, 0) << row.name << ": the destination was touched";
            EXPECT_EQ(o.size, kSentinelSize) << row.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileTable,
                         ::testing::ValuesIn(malformed_bitmaps::MalformedFiles()),
                         malformed_bitmaps::RowName);

// Memory full of a marker and an earlier image made of it: no later output, refused or not,
// carries it. The grey path's missing pixels are zeros, and the run-length files that a
// decoder would leave as whatever memory held never reach it.
TEST(HostileSource, NoOutputCarriesMemoryOrAnEarlierImage) {
    memory_marker::SpreadMarker();
    for (int bits : {24, 8}) {
        const HostileOutcome earlier = AdjustHostile(memory_marker::MarkerImage(bits, 300, 200));
        ASSERT_HR_EQ(earlier.hr, S_OK) << bits;
    }
    // A grey page lacking a few rows, within what the grey path fills with zeros.
    std::vector<uint8_t> shortGrey = test_bitmaps::GreyBitmap(
        64, 64, [](LONG x, LONG y) { return static_cast<uint8_t>(x + y); });
    shortGrey.resize(shortGrey.size() - 64 * 10);
    std::vector<Named> cases = hostile_bitmaps::HostileFiles();
    cases.push_back({"grey_missing_ten_rows", shortGrey, "any"});
    for (const Named& c : cases) {
        const HostileOutcome o = AdjustHostile(c.bytes);
        EXPECT_FALSE(HoldsMarker(o.written))
            << c.name << ": " << o.written.size() << " bytes written hold the marker";
        EXPECT_LE(o.written.size(), 3 * c.bytes.size() + 4096) << c.name;
    }
}

// How much of its declared pixel data a page may lack: a grey page half of what arrived again
// plus 1 KiB (the missing pixels are 0), a page for the decoder nothing.
struct ShortfallCase {
    const char* name;
    int bits;
    int32_t width;
    int32_t height;
    size_t missing;  // bytes cut off the end of the pixel data
    HRESULT expected;
};

void PrintTo(const ShortfallCase& c, std::ostream* out) {
    *out << c.name << ": " << c.width << " x " << c.height << " at " << c.bits << " bits, "
         << c.missing << " bytes missing, expecting " << test_printers::HResultText(c.expected);
}

// 8-bit 400 x 300: 120,000 declared bytes. Missing m, arrived a = 120,000 - m; allowed while
// m <= a / 2 + 1024, that is m <= 40,682.
std::vector<ShortfallCase> ShortfallCases() {
    return {
        {"GreyWhole", 8, 400, 300, 0, S_OK},
        {"GreyAtTheMargin", 8, 400, 300, 40682, S_OK},
        {"GreyOnePastTheMargin", 8, 400, 300, 40684, kInvalidData},
        {"GreyOneKiBOfNothing", 8, 32, 32, 1024, S_OK},
        {"ColourWhole", 24, 40, 30, 0, S_OK},
        {"ColourOneByteShort", 24, 40, 30, 1, kInvalidData},
        {"SixteenBitsOneRowShort", 16, 40, 30, 80, kInvalidData},
        {"OneBitOneByteShort", 1, 40, 30, 1, kInvalidData},
    };
}

class Shortfall : public ::testing::TestWithParam<ShortfallCase> {};

TEST_P(Shortfall, DeclaredPixelsMustHaveArrived) {
    const ShortfallCase& c = GetParam();
    std::vector<uint8_t> file =
        test_bitmaps::BitmapBuilder(c.width, c.height, c.bits)
            .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 3 + y) & 1u; })
            .Build();
    ASSERT_GT(file.size(), c.missing);
    file.resize(file.size() - c.missing);
    const HostileOutcome o = AdjustHostile(file);
    EXPECT_HR_EQ(o.hr, c.expected);
    if (FAILED(c.expected)) {
        EXPECT_EQ(o.destinationCalls, 0);
        EXPECT_EQ(o.size, kSentinelSize);
    } else {
        EXPECT_EQ(o.size, o.written.size());
        EXPECT_LE(o.written.size(), 3 * file.size() + 4096);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Shortfall, ::testing::ValuesIn(ShortfallCases()),
                         test_printers::CaseName());

// The pages the cap refuses, whatever follows their header.
TEST(HostileSource, PagesPastTheCapAreRefusedBeforeAnythingElse) {
    struct Case {
        const char* name;
        int bits;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {{"1-bit 1,048,576 x 32,768", 1, 1048576, 32768},
                          {"8-bit 2^15 x (2^14 + 1)", 8, 32768, -(16384 + 1)},
                          {"24-bit 2^29 + 1 pixels in one row", 24, (1 << 29) + 1, 1},
                          {"32-bit 46341 x 46341", 32, 46341, 46341}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = hostile_bitmaps::File(
            c.width, c.height, c.bits, 0, c.bits <= 8 ? (1u << c.bits) : 0, {1, 2, 3, 4});
        const HostileOutcome o = AdjustHostile(file);
        EXPECT_HR_EQ(o.hr, kInvalidData) << c.name;
        EXPECT_EQ(o.destinationCalls, 0) << c.name;
        EXPECT_EQ(o.size, kSentinelSize) << c.name;
    }
}

// A Write that says it succeeded but stored less, and a failing first Write into a stream
// that already held 100 KiB: failures, and the size told is what this file delivered.
struct WriteCase {
    const char* name;
    int bits;
    bool preFilled;
    int failingWrite;  // 0: none
    int shortWrite;    // 0: none
    ULONG keep;        // bytes the short write stores
    HRESULT expected;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name << " (" << c.bits << " bits"
         << (c.preFilled ? ", 100 KiB already in the destination" : "") << ")";
}

std::vector<WriteCase> WriteCases() {
    return {
        {"GreyFirstWriteShort", 8, false, 0, 1, 1000, STG_E_MEDIUMFULL},
        {"GreySecondWriteShort", 8, false, 0, 2, 7, STG_E_MEDIUMFULL},
        {"GreyFirstWriteStoresNothing", 8, false, 0, 1, 0, STG_E_MEDIUMFULL},
        {"ColourFirstWriteShort", 24, false, 0, 1, 54, STG_E_MEDIUMFULL},
        {"ColourThirdWriteShort", 24, false, 0, 3, 10, STG_E_MEDIUMFULL},
        {"GreyPreFilledFirstWriteFails", 8, true, 1, 0, 0, kWriteFault},
        {"ColourPreFilledFirstWriteFails", 24, true, 1, 0, 0, kWriteFault},
        {"GreyPreFilledFirstWriteShort", 8, true, 0, 1, 500, STG_E_MEDIUMFULL},
    };
}

class ShortAndFailingWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ShortAndFailingWrites, TellTheBytesDelivered) {
    const WriteCase& c = GetParam();
    // 300 x 250 pixels: several 64 KiB blocks at either depth.
    const std::vector<uint8_t> file =
        test_bitmaps::BitmapBuilder(300, 250, c.bits)
            .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 5 + y * 3) & 0xFFu; })
            .Build();
    const std::vector<uint8_t> before(c.preFilled ? 100 * 1024 : 0, 0xEE);
    // The whole file this adjustment makes, to compare what was delivered with.
    const std::vector<uint8_t> whole = AdjustHostile(file).written;
    ASSERT_FALSE(whole.empty());

    ComPtr<IStream> source = StreamWithBytes(file);
    ComPtr<FaultyStream> destination = FaultyStream::Create(StreamWithBytes(before).get());
    ASSERT_TRUE(source && destination);
    if (c.failingWrite)
        destination->FailNth(StreamOp::Write, c.failingWrite, kWriteFault);
    if (c.shortWrite)
        destination->ShortWriteNth(c.shortWrite, c.keep);
    ULONG64 size = kSentinelSize;
    const HRESULT hr = AdjustBitmapStreamCode(source.get(), destination.get(), {150, 300}, &size);
    EXPECT_HR_EQ(hr, c.expected);

    // Whole 64 KiB blocks before the short or failing Write, and what that one stored.
    const int at = c.failingWrite ? c.failingWrite : c.shortWrite;
    const ULONG64 delivered = static_cast<ULONG64>(at - 1) * 65536 + (c.shortWrite ? c.keep : 0);
    EXPECT_EQ(size, delivered);
    const std::vector<uint8_t> held = StreamBytes(destination->inner());
    if (c.preFilled) {
        // The file's start over the old bytes, the rest of them as they were.
        ASSERT_EQ(held.size(), before.size());
        EXPECT_BYTES_EQ(std::vector<uint8_t>(held.begin(), held.begin() + delivered),
                        std::vector<uint8_t>(whole.begin(), whole.begin() + delivered));
        EXPECT_BYTES_EQ(std::vector<uint8_t>(held.begin() + delivered, held.end()),
                        std::vector<uint8_t>(before.begin() + delivered, before.end()));
    } else {
        EXPECT_BYTES_EQ(held, std::vector<uint8_t>(whole.begin(), whole.begin() + delivered));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortAndFailingWrites, ::testing::ValuesIn(WriteCases()),
                         test_printers::CaseName());

}  // namespace
