// A failing seek, read or write at every position of the grey path: the result is that call's
// HRESULT, the byte size is set only once the writer has begun, and no reference is kept.
// Both builds: FaultyStream wraps the platform's own memory stream under Wine.
#include <cstdint>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "engine/adjust_bitmap_stream.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

constexpr ULONG64 kSentinelSize = 0xDEADBEEFCAFEull;
const HRESULT kFault = static_cast<HRESULT>(0x8003001D);  // STG_E_WRITEFAULT
constexpr LONG kRows = 4;
constexpr ULONG64 kFileSize = 1078 + 8 * kRows;  // width 5: stride 8

std::vector<uint8_t> Source() {
    return test_bitmaps::GreyBitmap(5, kRows,
                                    [](LONG x, LONG y) { return static_cast<uint8_t>(x + y); });
}

struct Streams {
    ComPtr<FaultyStream> source;
    ComPtr<FaultyStream> destination;
};

Streams MakeStreams() {
    Streams s;
    s.source = FaultyStream::Create(StreamWithBytes(Source()).get());
    s.destination = FaultyStream::Create(EmptyStream().get());
    return s;
}

HRESULT AdjustGrey(const Streams& s, ULONG64* size) {
    return AdjustBitmapStream(0, 300, s.source.get(), s.destination.get(), size, 0, 0, 0, 0);
}

TEST(GreyStreamFaults, CleanRunMakesTheExpectedCalls) {
    const Streams s = MakeStreams();
    ASSERT_TRUE(s.source && s.destination);
    ULONG64 size = kSentinelSize;
    ASSERT_HR_EQ(AdjustGrey(s, &size), S_OK);
    EXPECT_EQ(size, kFileSize);
    // Source: seek 14 and read 40 (driver); seek 0, read 14 and 40, then twice seek the end
    // (the size), seek bfOffBits and read the pixels, for the mean and for the map (grey
    // path). Destination: seek 0, three header writes, one write per row.
    EXPECT_EQ(s.source->Calls(StreamOp::Seek), 6);
    EXPECT_EQ(s.source->Calls(StreamOp::Read), 5);
    EXPECT_EQ(s.source->Calls(StreamOp::Write), 0);
    EXPECT_EQ(s.destination->Calls(StreamOp::Seek), 1);
    EXPECT_EQ(s.destination->Calls(StreamOp::Write), 3 + kRows);
    EXPECT_EQ(s.destination->Calls(StreamOp::Read), 0);
    EXPECT_EQ(s.source->References(), 1u);
    EXPECT_EQ(s.destination->References(), 1u);
}

struct FaultCase {
    const char* name;
    bool onSource;
    StreamOp op;
    int calls;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name << ": " << StreamOpName(c.op) << " on the "
         << (c.onSource ? "source" : "destination") << " failing at each of its " << c.calls
         << " calls";
}

class GreyStreamFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(GreyStreamFault, EachPositionGivesThatCallsResult) {
    const FaultCase c = GetParam();
    for (int k = 1; k <= c.calls; ++k) {
        SCOPED_TRACE(k);
        const Streams s = MakeStreams();
        ASSERT_TRUE(s.source && s.destination);
        (c.onSource ? s.source : s.destination)->FailNth(c.op, k, kFault);
        ULONG64 size = kSentinelSize;
        EXPECT_HR_EQ(AdjustGrey(s, &size), kFault);
        EXPECT_EQ((c.onSource ? s.source : s.destination)->Failures(), 1);
        if (c.onSource) {
            // Nothing reaches the writer: no size, no bytes.
            EXPECT_EQ(size, kSentinelSize);
            EXPECT_EQ(s.destination->Calls(StreamOp::Any), 0);
        } else {
            // The writer tells the size before its first call.
            EXPECT_EQ(size, kFileSize);
        }
        EXPECT_EQ(s.source->References(), 1u);
        EXPECT_EQ(s.destination->References(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, GreyStreamFault,
                         ::testing::Values(FaultCase{"SourceSeek", true, StreamOp::Seek, 6},
                                           FaultCase{"SourceRead", true, StreamOp::Read, 5},
                                           FaultCase{"DestinationSeek", false, StreamOp::Seek, 1},
                                           FaultCase{"DestinationWrite", false, StreamOp::Write,
                                                     3 + kRows}),
                         test_printers::CaseName());

TEST(GreyStreamFaults, FailedPaletteWriteKeepsTheHeadersWritten) {
    const Streams s = MakeStreams();
    ASSERT_TRUE(s.source && s.destination);
    s.destination->FailNth(StreamOp::Write, 3, kFault);  // the palette
    ULONG64 size = kSentinelSize;
    EXPECT_HR_EQ(AdjustGrey(s, &size), kFault);
    EXPECT_EQ(size, kFileSize);
    EXPECT_EQ(StreamBytes(s.destination->inner()).size(), 54u);
}

}  // namespace
