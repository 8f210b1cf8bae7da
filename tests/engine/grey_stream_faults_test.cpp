// A failing seek, read or write at every position of a grey page's run from a stream that cannot
// be read in place (the page read once, then adjusted): the result is that call's HRESULT, the
// byte size is set exactly when the writing has begun, the destination holds only the start of
// the file, and no reference is kept.
// Both builds: FaultyStream wraps the platform's own memory stream under Wine.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/sentinels.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

struct FaultPage {
    const char* name;
    LONG width;
    LONG rows;
};

// One block of everything; and a page of several Writes of the file each way, so that a failing
// Write can be the first, a middle one or the last. The tall page is stored bottom-up (the usual
// order), the other top-down.
const FaultPage kSmall{"Small", 5, 4};
const FaultPage kTall{"Tall", 301, 500};
const FaultPage kTopDown{"TopDown", 301, -500};

std::vector<uint8_t> Source(const FaultPage& page) {
    // A negative row count is a top-down page of that many rows, every pixel present.
    return test_bitmaps::GreyBitmap(
        page.width, page.rows < 0 ? -page.rows : page.rows,
        [](LONG x, LONG y) { return static_cast<uint8_t>(x * 3 + y * 7); }, page.rows < 0);
}

ULONG64 FileSize(const FaultPage& page) {
    const ULONG64 rows = page.rows < 0 ? -page.rows : page.rows;
    return 1078 + ((page.width + 3) & ~3) * rows;
}

struct Streams {
    ComPtr<FaultyStream> source;
    ComPtr<FaultyStream> destination;
};

Streams MakeStreams(const FaultPage& page) {
    Streams s;
    s.source = FaultyStream::Create(StreamWithBytes(Source(page)).get());
    s.destination = FaultyStream::Create(EmptyStream().get());
    return s;
}

HRESULT AdjustGrey(const Streams& s, ULONG64* size) {
    return AdjustBitmapStreamCode(s.source.get(), s.destination.get(), {0, 300}, size);
}

std::vector<uint8_t> WholeFile(const FaultPage& page) {
    const Streams s = MakeStreams(page);
    ULONG64 size = 0;
    EXPECT_HR_EQ(AdjustGrey(s, &size), S_OK);
    return StreamBytes(s.destination->inner());
}

TEST(GreyStreamFaults, CleanRunMakesTheExpectedCalls) {
    const Streams s = MakeStreams(kSmall);
    ASSERT_TRUE(s.source && s.destination);
    ULONG64 size = kSentinelSize;
    ASSERT_HR_EQ(AdjustGrey(s, &size), S_OK);
    EXPECT_EQ(size, FileSize(kSmall));
    // Source: seek the end (its size), seek 0 and read the whole page once, into a block (it
    // cannot be read in place); the engine reads that block (was 7 seeks and 5 reads: the
    // headers, the kind, the extent, and the pixels twice through a window, each from the stream).
    // Destination: its position (a Seek that moves nothing), the growth (Stat, SetSize) and the
    // whole file in one Write.
    EXPECT_EQ(s.source->Calls(StreamOp::Seek), 2);
    EXPECT_EQ(s.source->Calls(StreamOp::Read), 1);
    EXPECT_EQ(s.source->Calls(StreamOp::Write), 0);
    EXPECT_EQ(s.destination->Calls(StreamOp::Seek), 1);
    EXPECT_EQ(s.destination->Calls(StreamOp::Write), 1);
    EXPECT_EQ(s.destination->Calls(StreamOp::Read), 0);
    EXPECT_EQ(s.source->References(), 1u);
    EXPECT_EQ(s.destination->References(), 1u);
}

TEST(GreyStreamFaults, ALargePageIsWrittenInWholeBlocks) {
    const Streams s = MakeStreams(kTall);
    ASSERT_TRUE(s.source && s.destination);
    ULONG64 size = 0;
    ASSERT_HR_EQ(AdjustGrey(s, &size), S_OK);
    EXPECT_EQ(size, FileSize(kTall));
    EXPECT_EQ(StreamSize(s.destination->inner()), size);
    // 153,078 bytes: two blocks of 64 KiB and the rest, instead of 500 row Writes.
    EXPECT_EQ(s.destination->Calls(StreamOp::Write), 3);
}

struct GreyFaultCase {
    const char* name;
    const FaultPage* page;
    bool onSource;
    StreamOp op;
};

void PrintTo(const GreyFaultCase& c, std::ostream* out) {
    *out << c.name << ": " << StreamOpName(c.op) << " on the "
         << (c.onSource ? "source" : "destination") << " of the " << c.page->name
         << " page failing at each of its calls";
}

class GreyStreamFault : public ::testing::TestWithParam<GreyFaultCase> {};

TEST_P(GreyStreamFault, EachPositionGivesThatCallsResult) {
    const GreyFaultCase c = GetParam();
    const std::vector<uint8_t> whole = WholeFile(*c.page);
    ASSERT_EQ(whole.size(), FileSize(*c.page));
    int calls = 0;
    {
        const Streams s = MakeStreams(*c.page);
        ULONG64 size = 0;
        ASSERT_HR_EQ(AdjustGrey(s, &size), S_OK);
        calls = (c.onSource ? s.source : s.destination)->Calls(c.op);
    }
    ASSERT_GT(calls, 0);
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE("call " + std::to_string(k) + " of " + std::to_string(calls));
        const Streams s = MakeStreams(*c.page);
        ASSERT_TRUE(s.source && s.destination);
        (c.onSource ? s.source : s.destination)->FailNth(c.op, k, kWriteFault);
        ULONG64 size = kSentinelSize;
        EXPECT_HR_EQ(AdjustGrey(s, &size), kWriteFault);
        EXPECT_EQ((c.onSource ? s.source : s.destination)->Failures(), 1);
        // Once the writing began (the destination touched), the size told is what the
        // destination took of this file, whatever fails after; a source failing before that
        // fails the page with 0 bytes told and nothing written.
        const std::vector<uint8_t> held = StreamBytes(s.destination->inner());
        const bool begun = s.destination->Calls(StreamOp::Any) > 0;
        EXPECT_TRUE(begun || c.onSource);
        EXPECT_EQ(size, begun ? static_cast<ULONG64>(held.size()) : 0u);
        // Only the start of the file, and nothing of the growth beyond it.
        EXPECT_LT(held.size(), whole.size());
        EXPECT_TRUE(held.size() <= whole.size() &&
                    std::equal(held.begin(), held.end(), whole.begin()))
            << held.size() << " bytes that are not the start of the file";
        EXPECT_EQ(s.source->References(), 1u);
        EXPECT_EQ(s.destination->References(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Positions, GreyStreamFault,
    ::testing::Values(GreyFaultCase{"SmallSourceSeek", &kSmall, true, StreamOp::Seek},
                      GreyFaultCase{"SmallSourceRead", &kSmall, true, StreamOp::Read},
                      GreyFaultCase{"SmallDestinationWrite", &kSmall, false, StreamOp::Write},
                      GreyFaultCase{"TallSourceSeek", &kTall, true, StreamOp::Seek},
                      GreyFaultCase{"TallSourceRead", &kTall, true, StreamOp::Read},
                      GreyFaultCase{"TallDestinationWrite", &kTall, false, StreamOp::Write},
                      GreyFaultCase{"TopDownSourceRead", &kTopDown, true, StreamOp::Read},
                      GreyFaultCase{"TopDownDestinationWrite", &kTopDown, false, StreamOp::Write}),
    test_printers::CaseName());

TEST(GreyStreamFaults, AFailedWriteKeepsTheWholeBlocksBefore) {
    const std::vector<uint8_t> whole = WholeFile(kTall);
    for (int k : {1, 2, 3}) {  // the first, the middle and the last Write
        SCOPED_TRACE(k);
        const Streams s = MakeStreams(kTall);
        ASSERT_TRUE(s.source && s.destination);
        s.destination->FailNth(StreamOp::Write, k, kWriteFault);
        ULONG64 size = kSentinelSize;
        EXPECT_HR_EQ(AdjustGrey(s, &size), kWriteFault);
        EXPECT_EQ(size, static_cast<ULONG64>((k - 1) * 65536));  // the whole blocks delivered
        EXPECT_BYTES_EQ(StreamBytes(s.destination->inner()),
                        std::vector<uint8_t>(whole.begin(), whole.begin() + (k - 1) * 65536));
        EXPECT_EQ(s.destination->Calls(StreamOp::SetSize), 2);  // grown, then given back
    }
}

}  // namespace
