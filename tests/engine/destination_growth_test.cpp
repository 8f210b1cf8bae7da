// Growing the destination once before a writer fills it: the growth itself (to the file's end
// counted from where it begins, only when Stat reports the stream smaller, nothing when Stat or
// SetSize refuse, the position kept), undoing it after a failed write, and both writers through the
// engine's entry: the same file as without growth, one SetSize to the file's size, and after a
// failing write a destination that holds exactly what was written. Both builds (under Wine the
// platform's HGLOBAL stream).
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "engine/destination_writer.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

// One failure code serves for each injected refusal. Only the failing Write is expected to bring
// it back from the engine; a refused Stat or SetSize merely means no growth, so those runs still
// expect S_OK.
const HRESULT kRefused = static_cast<HRESULT>(0x80030070);  // STG_E_MEDIUMFULL

// One row holds the setup and the expected outcome. `start` is independent of the stream's
// position, which the test sets to 3 in each case.
struct GrowthCase {
    const char* name;
    size_t bytesBefore;  // what the destination holds
    ULONG64 start;       // where the file begins
    ULONG64 fileBytes;
    StreamOp refused;  // StreamOp::Count: nothing refused
    bool grows;
    // The whole stream's size, not the file's length: a 5000-byte file begun at 16 gives 5016.
    ULONG64 sizeAfter;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case instead of
// the struct's raw bytes, so it has to stay in the namespace of GrowthCase.
void PrintTo(const GrowthCase& c, std::ostream* out) {
    *out << c.name << ": " << c.bytesBefore << " bytes held, a " << c.fileBytes
         << "-byte file from " << c.start << ", ";
    // Count stands for no operation here, so it is handled before StreamOpName is asked for a
    // name.
    if (c.refused == StreamOp::Count)
        *out << "nothing refused";
    else
        *out << StreamOpName(c.refused) << " refused";
    *out << "; " << (c.grows ? "grows" : "stays") << ", " << c.sizeAfter << " bytes after";
}

class DestinationGrowthCases : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(DestinationGrowthCases, GrowsOnlyASmallerStreamThatAgrees) {
    const GrowthCase c = GetParam();
    ComPtr<FaultyStream> destination =
        FaultyStream::Create(StreamWithBytes(std::vector<uint8_t>(c.bytesBefore, 7)).get());
    ASSERT_TRUE(destination);
    // Position 3 matches no case's `start` and no size before or after, so a growth that left the
    // stream at any of these would be noticed. In EmptyGrows it even lies past the stream's end.
    ASSERT_HR_EQ(SeekTo(destination.get(), 3), S_OK);
    if (c.refused != StreamOp::Count)
        destination->FailNth(c.refused, 1, kRefused);
    // Clears the calls the setup made, so the counts below belong to the growth alone. The refusal
    // set just above has to outlast this reset, as the StatRefused and SetSizeRefused rows rely on
    // it.
    destination->ResetCounts();

    DestinationGrowth growth(destination.get(), c.start, c.fileBytes);
    EXPECT_EQ(growth.Grew(), c.grows);
    // Size, position and bytes are read from the inner stream, past the wrapper, so that the
    // checks neither add to the counted calls nor meet the injected refusal.
    EXPECT_EQ(StreamSize(destination->inner()), c.sizeAfter);
    EXPECT_EQ(StreamPosition(destination->inner()), 3u);  // the position is not touched
    EXPECT_EQ(destination->Calls(StreamOp::Stat), 1);
    // The bool compares as 0 or 1: a refused SetSize still counts as a call, while a refused Stat
    // or a large enough stream must lead to none.
    EXPECT_EQ(destination->Calls(StreamOp::SetSize), c.grows || c.refused == StreamOp::SetSize);
    EXPECT_EQ(destination->Calls(StreamOp::Write), 0);
    // What the destination held is still there.
    const std::vector<uint8_t> bytes = StreamBytes(destination->inner());
    // Stops here if the stream shrank, because the range built next would otherwise run past the
    // end of `bytes`.
    ASSERT_GE(bytes.size(), c.bytesBefore);
    EXPECT_BYTES_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.bytesBefore),
                    std::vector<uint8_t>(c.bytesBefore, 7));
    // `growth` is still alive at this point, so a count of 1 shows that it holds no reference of
    // its own; the caller has to keep the stream alive.
    EXPECT_EQ(destination->References(), 1u);
}

// In the last row the end wraps: 2^64 - 11 + 5000 comes to 4989, which is more than the 10 bytes
// held. A plain sum would therefore ask for growth, and the row expects that none happens.
INSTANTIATE_TEST_SUITE_P(
    Cases, DestinationGrowthCases,
    ::testing::Values(
        GrowthCase{"EmptyGrows", 0, 0, 5000, StreamOp::Count, true, 5000},
        GrowthCase{"SmallerGrows", 10, 0, 5000, StreamOp::Count, true, 5000},
        GrowthCase{"AsLargeStays", 5000, 0, 5000, StreamOp::Count, false, 5000},
        GrowthCase{"LargerStays", 9000, 0, 5000, StreamOp::Count, false, 9000},
        GrowthCase{"StatRefused", 10, 0, 5000, StreamOp::Stat, false, 10},
        GrowthCase{"SetSizeRefused", 10, 0, 5000, StreamOp::SetSize, false, 10},
        // The file after what the stream holds: its end counts from there.
        GrowthCase{"AfterHeldBytesGrows", 16, 16, 5000, StreamOp::Count, true, 5016},
        GrowthCase{"LargeEnoughFromStartStays", 5016, 16, 5000, StreamOp::Count, false, 5016},
        GrowthCase{"InsideHeldBytesGrows", 9000, 8000, 5000, StreamOp::Count, true, 13000},
        GrowthCase{"EndPast64BitsStays", 10, ~ULONG64{0} - 10, 5000, StreamOp::Count, false, 10}),
    test_printers::CaseName());

// The size expected after undoing is the larger of the 10 bytes held before and `start` +
// `written`. From 6 with 40 written that is 46; from 0 with 4 written the old 10 bytes win.
TEST(DestinationGrowth, UndoGivesBackOnlyWhatTheGrowthAdded) {
    const struct {
        ULONG64 start;
        ULONG64 written;
        ULONG64 sizeAfter;
    } cases[] = {{0, 0, 10},      {0, 4, 10},  {0, 10, 10}, {0, 40, 40},
                 {0, 5000, 5000}, {10, 0, 10}, {10, 4, 14}, {6, 40, 46}};
    for (const auto& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.start) + ", " + std::to_string(c.written) +
                     " written");
        ComPtr<IStream> destination = StreamWithBytes(std::vector<uint8_t>(10, 7));
        DestinationGrowth growth(destination.get(), c.start, 5000);
        ASSERT_TRUE(growth.Grew());
        growth.Undo(c.written);
        EXPECT_FALSE(growth.Grew());
        EXPECT_EQ(StreamSize(destination.get()), c.sizeAfter);
        // A second undo that still acted would cut back to 10 bytes, which the rows ending above
        // 10 would show.
        growth.Undo(0);  // once only
        EXPECT_EQ(StreamSize(destination.get()), c.sizeAfter);
    }
}

TEST(DestinationGrowth, UndoWithoutGrowthChangesNothing) {
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    destination->FailNth(StreamOp::SetSize, 1, kRefused);
    DestinationGrowth growth(destination.get(), 0, 100);
    ASSERT_FALSE(growth.Grew());
    // Drops the constructor's own calls, so that the zero below speaks for Undo alone.
    destination->ResetCounts();
    growth.Undo(0);
    EXPECT_EQ(destination->Calls(StreamOp::Any), 0);
}

// ---- through the writers ------------------------------------------------------------------

struct GrowthPage {
    const char* name;
    std::vector<uint8_t> file;
};

// Rows of the 24-bit page take 7 * 3 = 21 bytes and are padded to 24, so comparing whole files
// covers the padding as well.
std::vector<GrowthPage> Pages() {
    return {
        {
            "Grey",
            test_bitmaps::GreyBitmap(13, 6, [](LONG x, LONG y) { return uint8_t(x * 9 + y); }),
        },
        {"Colour24",
         test_bitmaps::BitmapBuilder(7, 5, 24)
             .Fill([](LONG x, LONG y) { return uint32_t(0x102030u * (x + 1) + 0x050505u * y); })
             .Build()},
    };
}

// Each run gets a fresh source stream and the same settings, so outputs from different
// destinations can be compared byte for byte.
HRESULT AdjustInto(const std::vector<uint8_t>& file, IStream* destination, ULONG64* size) {
    ComPtr<IStream> source = StreamWithBytes(file);
    return AdjustBitmapStreamCode(source.get(), destination, {120, 250}, size);
}

TEST(DestinationGrowthWriters, OneSetSizeToTheFileAndTheSameBytes) {
    for (const GrowthPage& page : Pages()) {
        SCOPED_TRACE(page.name);
        // Reference: a destination that refuses Stat, written as before.
        ComPtr<FaultyStream> plain = FaultyStream::Create(EmptyStream().get());
        // With Stat refused on each call the growth cannot learn the size and never reaches
        // SetSize, which makes this the ungrown reference.
        plain->FailNth(StreamOp::Stat, 1, kRefused, true);
        ULONG64 plainSize = 0;
        ASSERT_HR_EQ(AdjustInto(page.file, plain.get(), &plainSize), S_OK);
        EXPECT_EQ(plain->Calls(StreamOp::SetSize), 0);

        ComPtr<FaultyStream> grown = FaultyStream::Create(EmptyStream().get());
        ULONG64 size = 0;
        ASSERT_HR_EQ(AdjustInto(page.file, grown.get(), &size), S_OK);
        EXPECT_EQ(size, plainSize);
        EXPECT_EQ(grown->Calls(StreamOp::Stat), 1);
        // Exactly one also means that a successful write does not undo its growth, since that
        // would be a second SetSize.
        EXPECT_EQ(grown->Calls(StreamOp::SetSize), 1);
        EXPECT_EQ(StreamSize(grown->inner()), size);
        EXPECT_BYTES_EQ(StreamBytes(grown->inner()), StreamBytes(plain->inner()));

        // A destination already holding a longer file is not shrunk, as before.
        ComPtr<FaultyStream> longer =
            FaultyStream::Create(StreamWithBytes(std::vector<uint8_t>(size + 100, 1)).get());
        ASSERT_HR_EQ(AdjustInto(page.file, longer.get(), &size), S_OK);
        EXPECT_EQ(longer->Calls(StreamOp::SetSize), 0);
        // `size` was written again by the call above; the sum still matches the stream's original
        // length because the same page gives the same file size.
        EXPECT_EQ(StreamSize(longer->inner()), size + 100);
    }
}

TEST(DestinationGrowthWriters, RefusedGrowthIsWrittenAsBefore) {
    for (const GrowthPage& page : Pages()) {
        SCOPED_TRACE(page.name);
        ComPtr<IStream> reference = EmptyStream();
        ULONG64 referenceSize = 0;
        ASSERT_HR_EQ(AdjustInto(page.file, reference.get(), &referenceSize), S_OK);
        for (StreamOp refused : {StreamOp::Stat, StreamOp::SetSize}) {
            ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
            // The refusal is lasting, so trying the growth again could not succeed either.
            destination->FailNth(refused, 1, kRefused, true);
            ULONG64 size = 0;
            EXPECT_HR_EQ(AdjustInto(page.file, destination.get(), &size), S_OK);
            EXPECT_EQ(size, referenceSize);
            EXPECT_BYTES_EQ(StreamBytes(destination->inner()), StreamBytes(reference.get()));
        }
    }
}

TEST(DestinationGrowthWriters, FailedLastWriteLeavesOnlyWhatWasWritten) {
    for (const GrowthPage& page : Pages()) {
        SCOPED_TRACE(page.name);
        ComPtr<FaultyStream> reference = FaultyStream::Create(EmptyStream().get());
        ULONG64 size = 0;
        ASSERT_HR_EQ(AdjustInto(page.file, reference.get(), &size), S_OK);
        const std::vector<uint8_t> whole = StreamBytes(reference->inner());
        // The same page and settings produce the same sequence of Writes, so the count from this
        // good run names the last one to fail below. If the file goes out in a single Write, that
        // is also the first, and the destination must end up empty.
        const int writes = reference->Calls(StreamOp::Write);

        ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
        destination->FailNth(StreamOp::Write, writes, kRefused);
        EXPECT_HR_EQ(AdjustInto(page.file, destination.get(), &size), kRefused);
        EXPECT_EQ(destination->Calls(StreamOp::SetSize), 2);  // grown, then given back
        const std::vector<uint8_t> held = StreamBytes(destination->inner());
        // The growth had already brought the stream to the full size, so a missing undo would
        // leave both sizes equal and fail here.
        ASSERT_LT(held.size(), whole.size());
        EXPECT_BYTES_EQ(held, std::vector<uint8_t>(whole.begin(), whole.begin() + held.size()));
    }
}

}  // namespace
