// The block writer both writers write the application's stream through: the same bytes
// whatever way they are handed over, one Write per block, the file where the stream stands
// (after what it holds, also where it cannot tell its position), and on a failing Write or
// growth (or a refused undo) the failure's HRESULT with only the start of the file left in the
// destination. Both builds (under Wine the platform's HGLOBAL stream under the FaultyStream).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

#include <vector>

#include <gtest/gtest.h>

#include "engine/destination_writer.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

constexpr size_t kBlock = DestinationWriter::kBlockBytes;
// Three whole blocks and a part: a failing Write can be the first, a middle one or the last.
constexpr size_t kFileBytes = 3 * kBlock + 1000;
constexpr int kBlockWrites = 4;

std::vector<uint8_t> FileBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + i / 7);
    return bytes;
}

// The ways a writer hands its bytes over.
enum class Handing { SmallPuts, ReservedRows, RoomPieces, LargePut };

const char* NameOf(Handing handing) {
    switch (handing) {
        case Handing::SmallPuts:
            return "SmallPuts";
        case Handing::ReservedRows:
            return "ReservedRows";
        case Handing::RoomPieces:
            return "RoomPieces";
        case Handing::LargePut:
            return "LargePut";
    }
    return "?";
}

void PrintTo(Handing handing, std::ostream* out) {
    *out << NameOf(handing);
}

// Writes `file` through `out` as a writer would: a header by Put, then the rest the given way.
// Stops at the first failure and returns it; Finish's result otherwise.
HRESULT WriteFile(DestinationWriter& out, const std::vector<uint8_t>& file, Handing handing) {
    HRESULT hr = out.Begin(file.size());
    if (FAILED(hr))
        return hr;
    constexpr size_t kHeader = 54;
    hr = out.Put(file.data(), kHeader);
    size_t at = kHeader;
    while (SUCCEEDED(hr) && at < file.size()) {
        const size_t left = file.size() - at;
        if (handing == Handing::SmallPuts) {
            const size_t piece = left < 1000 ? left : 1000;
            hr = out.Put(file.data() + at, piece);
            at += piece;
        } else if (handing == Handing::ReservedRows) {
            const size_t row = left < 3000 ? left : 3000;
            BYTE* to = out.Reserve(row);
            if (!to)
                return out.Result();
            std::memcpy(to, file.data() + at, row);
            out.Commit(row);
            at += row;
        } else if (handing == Handing::RoomPieces) {
            // Rows split where the block ends, as a mapping writer fills it.
            size_t piece = left < 3000 ? left : 3000;
            piece = piece < out.Room() ? piece : out.Room();
            BYTE* to = out.Reserve(piece);
            if (!to)
                return out.Result();
            std::memcpy(to, file.data() + at, piece);
            out.Commit(piece);
            at += piece;
        } else {
            hr = out.Put(file.data() + at, left);
            at = file.size();
        }
    }
    return SUCCEEDED(hr) ? out.Finish() : hr;
}

class DestinationWriterHandings : public ::testing::TestWithParam<Handing> {};

TEST_P(DestinationWriterHandings, WritesTheFileInWholeBlocks) {
    const std::vector<uint8_t> file = FileBytes(kFileBytes);
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(destination);
    {
        DestinationWriter out(destination.get());
        EXPECT_HR_EQ(WriteFile(out, file, GetParam()), S_OK);
        EXPECT_EQ(out.Written(), kFileBytes);
    }
    EXPECT_BYTES_EQ(StreamBytes(destination->inner()), file);
    EXPECT_EQ(StreamPosition(destination->inner()), kFileBytes);
    EXPECT_EQ(destination->Calls(StreamOp::SetSize), 1);  // grown once, kept
    EXPECT_EQ(destination->Calls(StreamOp::Seek), 1);     // where it stands, no move
    // A large Put goes out in one piece once the block is empty; else one Write per block.
    EXPECT_EQ(destination->Calls(StreamOp::Write),
              GetParam() == Handing::LargePut ? 2 : kBlockWrites);
    EXPECT_EQ(destination->References(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Handings, DestinationWriterHandings,
                         ::testing::Values(Handing::SmallPuts, Handing::ReservedRows,
                                           Handing::RoomPieces, Handing::LargePut),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

struct WriterFaultCase {
    const char* name;
    StreamOp op;
    int k;              // the failing call of `op`
    size_t bytesKept;   // the start of the file the destination holds afterwards
    ULONG64 sizeAfter;  // the destination's size afterwards
};

void PrintTo(const WriterFaultCase& c, std::ostream* out) {
    *out << c.name << ": " << StreamOpName(c.op) << " #" << c.k << " fails; keeps " << c.bytesKept
         << " bytes, size " << c.sizeAfter << " afterwards";
}

class DestinationWriterFaults : public ::testing::TestWithParam<WriterFaultCase> {};

TEST_P(DestinationWriterFaults, LeavesOnlyTheStartOfTheFile) {
    const WriterFaultCase c = GetParam();
    const std::vector<uint8_t> file = FileBytes(kFileBytes);
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(destination);
    destination->FailNth(c.op, c.k, kWriteFault);
    HRESULT hr = S_OK;
    ULONG64 written = 0;
    {
        DestinationWriter out(destination.get());
        hr = WriteFile(out, file, Handing::SmallPuts);
        written = out.Written();
        // Nothing more is written once a call failed.
        const int writes = destination->Calls(StreamOp::Write);
        EXPECT_HR_EQ(out.Put(file.data(), 10), kWriteFault);
        EXPECT_EQ(out.Reserve(10), nullptr);
        EXPECT_HR_EQ(out.Finish(), kWriteFault);
        EXPECT_EQ(destination->Calls(StreamOp::Write), writes);
    }
    EXPECT_HR_EQ(hr, kWriteFault);
    EXPECT_EQ(written, c.bytesKept);
    const std::vector<uint8_t> held = StreamBytes(destination->inner());
    EXPECT_EQ(held.size(), c.sizeAfter);
    ASSERT_GE(held.size(), c.bytesKept);
    EXPECT_TRUE(std::equal(held.begin(), held.begin() + c.bytesKept, file.begin()))
        << "the destination's first " << c.bytesKept << " bytes are not the file's";
    EXPECT_EQ(destination->References(), 1u);
}

// The failing Write is the first block's, a middle one's or the last (partial) block's.
INSTANTIATE_TEST_SUITE_P(Positions, DestinationWriterFaults,
                         ::testing::Values(WriterFaultCase{"FirstWrite", StreamOp::Write, 1, 0, 0},
                                           WriterFaultCase{"MiddleWrite", StreamOp::Write, 2,
                                                           kBlock, kBlock},
                                           WriterFaultCase{"LastWrite", StreamOp::Write,
                                                           kBlockWrites, 3 * kBlock, 3 * kBlock}),
                         test_printers::CaseName());

TEST(DestinationWriter, RefusedUndoKeepsTheWritesFailure) {
    const std::vector<uint8_t> file = FileBytes(kFileBytes);
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(destination);
    // The growth's SetSize succeeds; the undo's (the second SetSize) is refused.
    destination->FailNth(StreamOp::SetSize, 2, E_FAIL);
    ComPtr<FaultyStream> failing = FaultyStream::Create(destination.get());
    failing->FailNth(StreamOp::Write, 2, kWriteFault);
    {
        DestinationWriter out(failing.get());
        EXPECT_HR_EQ(WriteFile(out, file, Handing::SmallPuts), kWriteFault);
        EXPECT_EQ(out.Written(), kBlock);
    }
    EXPECT_EQ(destination->Calls(StreamOp::SetSize), 2);
    EXPECT_EQ(destination->Failures(), 1);
    const std::vector<uint8_t> held = StreamBytes(destination->inner());
    EXPECT_EQ(held.size(), kFileBytes);  // still grown: the refusal leaves it so
    EXPECT_TRUE(std::equal(held.begin(), held.begin() + kBlock, file.begin()));
    EXPECT_EQ(failing->References(), 1u);
}

TEST(DestinationWriter, RefusedGrowthWritesTheSameFile) {
    const std::vector<uint8_t> file = FileBytes(kFileBytes);
    for (StreamOp refused : {StreamOp::Stat, StreamOp::SetSize}) {
        SCOPED_TRACE(refused == StreamOp::Stat ? "Stat refused" : "SetSize refused");
        ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
        ASSERT_TRUE(destination);
        destination->FailNth(refused, 1, kWriteFault, true);
        DestinationWriter out(destination.get());
        EXPECT_HR_EQ(WriteFile(out, file, Handing::SmallPuts), S_OK);
        EXPECT_BYTES_EQ(StreamBytes(destination->inner()), file);
        EXPECT_EQ(destination->Calls(StreamOp::Write), kBlockWrites);
    }
}

TEST(DestinationWriter, RefusedGrowthThenFailedWriteKeepsTheBytesWritten) {
    const std::vector<uint8_t> file = FileBytes(kFileBytes);
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(destination);
    destination->FailNth(StreamOp::SetSize, 1, kWriteFault);
    ComPtr<FaultyStream> failing = FaultyStream::Create(destination.get());
    failing->FailNth(StreamOp::Write, 3, kWriteFault);
    {
        DestinationWriter out(failing.get());
        EXPECT_HR_EQ(WriteFile(out, file, Handing::SmallPuts), kWriteFault);
    }
    EXPECT_EQ(destination->Calls(StreamOp::SetSize), 1);  // nothing grown, nothing given back
    const std::vector<uint8_t> held = StreamBytes(destination->inner());
    EXPECT_BYTES_EQ(held, std::vector<uint8_t>(file.begin(), file.begin() + 2 * kBlock));
}

TEST(DestinationWriter, ALongerDestinationKeepsItsSize) {
    const std::vector<uint8_t> file = FileBytes(kFileBytes);
    const std::vector<uint8_t> before(kFileBytes + 500, 0xEE);
    for (int failingWrite : {0, 2}) {
        SCOPED_TRACE(failingWrite);
        ComPtr<FaultyStream> destination = FaultyStream::Create(StreamWithBytes(before).get());
        ASSERT_TRUE(destination);
        if (failingWrite)
            destination->FailNth(StreamOp::Write, failingWrite, kWriteFault);
        {
            DestinationWriter out(destination.get());
            EXPECT_HR_EQ(WriteFile(out, file, Handing::SmallPuts),
                         failingWrite ? kWriteFault : S_OK);
        }
        EXPECT_EQ(destination->Calls(StreamOp::SetSize), 0);
        const std::vector<uint8_t> held = StreamBytes(destination->inner());
        ASSERT_EQ(held.size(), before.size());
        const size_t kept = failingWrite ? kBlock : kFileBytes;
        EXPECT_TRUE(std::equal(held.begin(), held.begin() + kept, file.begin()));
        EXPECT_TRUE(std::equal(held.begin() + kept, held.end(), before.begin() + kept));
    }
}

TEST(DestinationWriter, AWriterGivenUpGivesBackTheGrowth) {
    const std::vector<uint8_t> file = FileBytes(kFileBytes);
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(destination);
    {
        DestinationWriter out(destination.get());
        ASSERT_HR_EQ(out.Begin(kFileBytes), S_OK);
        // One block out, 100 bytes held.
        ASSERT_HR_EQ(out.Put(file.data(), 100), S_OK);
        ASSERT_HR_EQ(out.Put(file.data() + 100, kBlock), S_OK);
        EXPECT_EQ(out.Written(), kBlock);
        EXPECT_EQ(StreamSize(destination->inner()), kFileBytes);
    }  // no Finish: a source failed, say
    EXPECT_BYTES_EQ(StreamBytes(destination->inner()),
                    std::vector<uint8_t>(file.begin(), file.begin() + kBlock));
}

// A stream holding bytes of its own, standing after `held` of them: the file goes there, the
// bytes before and after it stay, and the growth counts from there.
TEST(DestinationWriter, TheFileGoesWhereTheStreamStands) {
    const std::vector<uint8_t> file = FileBytes(kFileBytes);
    const struct {
        const char* name;
        size_t bytesBefore;  // what the stream holds
        size_t held;         // where it stands
        int failingWrite;    // 0: none
    } cases[] = {{"after its own bytes", 16, 16, 0},
                 {"inside a longer stream", kFileBytes + 600, 100, 0},
                 {"after its own bytes, second write failing", 16, 16, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> before(c.bytesBefore);
        for (size_t i = 0; i < before.size(); ++i)
            before[i] = static_cast<uint8_t>(0xA0 + i % 13);
        ComPtr<FaultyStream> destination = FaultyStream::Create(StreamWithBytes(before).get());
        ASSERT_TRUE(destination);
        ASSERT_HR_EQ(SeekTo(destination->inner(), c.held), S_OK);
        if (c.failingWrite)
            destination->FailNth(StreamOp::Write, c.failingWrite, kWriteFault);
        ULONG64 written = 0;
        {
            DestinationWriter out(destination.get());
            EXPECT_HR_EQ(WriteFile(out, file, Handing::SmallPuts),
                         c.failingWrite ? kWriteFault : S_OK);
            written = out.Written();
        }
        const size_t kept = c.failingWrite ? kBlock : kFileBytes;
        EXPECT_EQ(written, kept);
        std::vector<uint8_t> expected(before.begin(), before.begin() + c.held);
        expected.insert(expected.end(), file.begin(), file.begin() + kept);
        if (before.size() > expected.size())
            expected.insert(expected.end(), before.begin() + expected.size(), before.end());
        EXPECT_BYTES_EQ(StreamBytes(destination->inner()), expected);
        EXPECT_EQ(destination->Calls(StreamOp::Seek), 1);
    }
}

// A pipe, an upload: no Seek answers. The file goes where the stream stands, whole, with no
// further Seek and no growth.
TEST(DestinationWriter, AStreamThatCannotSeekTakesTheWholeFile) {
    const std::vector<uint8_t> file = FileBytes(kFileBytes);
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(destination);
    destination->FailNth(StreamOp::Seek, 1, STG_E_INVALIDFUNCTION, true);
    {
        DestinationWriter out(destination.get());
        EXPECT_HR_EQ(WriteFile(out, file, Handing::SmallPuts), S_OK);
        EXPECT_EQ(out.Written(), kFileBytes);
    }
    EXPECT_BYTES_EQ(StreamBytes(destination->inner()), file);
    EXPECT_EQ(destination->Calls(StreamOp::Seek), 1);
    EXPECT_EQ(destination->Calls(StreamOp::SetSize), 0);
    EXPECT_EQ(destination->Calls(StreamOp::Write), kBlockWrites);
}

TEST(DestinationWriter, ASmallFileTakesOneBlockOfItsSize) {
    const std::vector<uint8_t> file = FileBytes(1078 + 8);
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(destination);
    DestinationWriter out(destination.get());
    ASSERT_HR_EQ(WriteFile(out, file, Handing::SmallPuts), S_OK);
    EXPECT_EQ(out.BlockBytes(), file.size());
    EXPECT_EQ(destination->Calls(StreamOp::Write), 1);
    EXPECT_BYTES_EQ(StreamBytes(destination->inner()), file);
}

// The DIB form: the same writing, but the destination receives the file less its first 14
// bytes, grown for those only, and the size told is the DIB's; after a failure, what it took.
TEST_P(DestinationWriterHandings, DibFormLeavesTheFileHeaderOut) {
    const std::vector<uint8_t> file = FileBytes(kFileBytes);
    const std::vector<uint8_t> dib(file.begin() + 14, file.end());
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(destination);
    ULONG64 told = 0;
    {
        DestinationWriter out(destination.get(), SourceForm::kDib);
        const HRESULT hr = WriteFile(out, file, GetParam());
        EXPECT_HR_EQ(hr, S_OK);
        EXPECT_EQ(out.Written(), dib.size());
        EXPECT_EQ(out.Omitted(), 14u);
        TellFileSize(out, hr, file.size(), &told);
    }
    EXPECT_EQ(told, dib.size());
    EXPECT_BYTES_EQ(StreamBytes(destination->inner()), dib);
    EXPECT_EQ(destination->Calls(StreamOp::SetSize), 1);
}

TEST(DestinationWriterDibForm, HeaderPutInPiecesAndFailures) {
    const std::vector<uint8_t> file = FileBytes(kFileBytes);
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(destination);
    {
        // The file header in two Puts, the second running on into the info header.
        DestinationWriter out(destination.get(), SourceForm::kDib);
        ASSERT_HR_EQ(out.Begin(100), S_OK);
        ASSERT_HR_EQ(out.Put(file.data(), 6), S_OK);
        ASSERT_HR_EQ(out.Put(file.data() + 6, 94), S_OK);
        ASSERT_HR_EQ(out.Finish(), S_OK);
    }
    EXPECT_BYTES_EQ(StreamBytes(destination->inner()),
                    std::vector<uint8_t>(file.begin() + 14, file.begin() + 100));

    // Rows reserved before the file header was put: a writer's mistake, refused.
    ComPtr<FaultyStream> second = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(second);
    {
        DestinationWriter out(second.get(), SourceForm::kDib);
        ASSERT_HR_EQ(out.Begin(100), S_OK);
        EXPECT_EQ(out.Reserve(10), nullptr);
        EXPECT_HR_EQ(out.Result(), E_INVALIDARG);
    }

    // A failing middle Write: the size told is what the destination took.
    ComPtr<FaultyStream> failing = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(failing);
    failing->FailNth(StreamOp::Write, 2, kWriteFault);
    ULONG64 told = 0;
    {
        DestinationWriter out(failing.get(), SourceForm::kDib);
        const HRESULT hr = WriteFile(out, file, Handing::SmallPuts);
        EXPECT_HR_EQ(hr, kWriteFault);
        TellFileSize(out, hr, file.size(), &told);
    }
    EXPECT_EQ(told, kBlock);
    EXPECT_EQ(StreamSize(failing->inner()), kBlock);
}

TEST(DestinationWriter, MisuseIsRefused) {
    {
        DestinationWriter out(nullptr);
        EXPECT_HR_EQ(out.Begin(100), E_INVALIDARG);
        EXPECT_HR_EQ(out.Put("x", 1), E_INVALIDARG);
    }
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(destination);
    {
        DestinationWriter out(destination.get());
        EXPECT_HR_EQ(out.Put("x", 1), E_UNEXPECTED);  // before Begin
        EXPECT_EQ(destination->Calls(StreamOp::Any), 0);
    }
    {
        DestinationWriter out(destination.get());
        ASSERT_HR_EQ(out.Begin(100), S_OK);
        EXPECT_EQ(out.Reserve(101), nullptr);  // more than the block
        EXPECT_HR_EQ(out.Result(), E_INVALIDARG);
    }
    EXPECT_EQ(StreamSize(destination->inner()), 0u);  // the growth given back
    EXPECT_EQ(destination->References(), 1u);
}

}  // namespace
