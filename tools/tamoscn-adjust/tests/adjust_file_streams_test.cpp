// tamoscn-adjust's streams over files: the mapped input's Seek, Read and Stat, its refusals,
// the output stream's positioned and buffered writes, and a failed fill leaving nothing.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com_ptr.h"
#include "platform/memory_stream.h"
#include "tests/support/test_printers.h"
#include "tools/common/file_streams.h"
#include "tools/common/whole_file.h"
#include "tools/tamoscn-adjust/adjust_options.h"

using namespace tool_files;
using adjust_tool::ReadWholeFile;

namespace {

// Drives the file-backed read and write streams through the IStream interface and compares what
// they answer, and what ends up on disk, with a known byte pattern. A typical test writes a file
// with WriteFile and Counting, opens a stream over it, checks results and positions with Position,
// then releases the stream before it reads the file back or removes it. Out parameters are often
// preset to values that no correct call would leave, so that a call which forgets to set them is
// noticed. The files have fixed names in the working directory, a different one for each test.
LARGE_INTEGER Move(LONGLONG value) {
    LARGE_INTEGER move;
    move.QuadPart = value;
    return move;
}

// The pattern repeats after 256 bytes, and within such a run no value occurs twice, because 7 is
// odd. Data shifted by anything but a multiple of 256 therefore compares unequal.
std::vector<uint8_t> Counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// A failed ASSERT returns from this helper only; the calling test is marked as failed but goes on.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    ASSERT_TRUE(tools_common::WriteFileWhole(path, bytes, &error)) << error;
}

// A seek by 0 from the current position moves nothing and reports where the stream stands. The
// preset of all ones keeps an unset result from passing as a real position.
ULONG64 Position(IStream* stream) {
    ULARGE_INTEGER at;
    at.QuadPart = ~0ull;
    EXPECT_HR_EQ(stream->Seek(Move(0), STREAM_SEEK_CUR, &at), S_OK);
    return at.QuadPart;
}

TEST(AdjustFileStreams, ReadStreamSeeksReadsAndStatsLikeAStream) {
    const std::string path = "adjust_file_streams_read.bin";
    const std::vector<uint8_t> bytes = Counting(100);
    WriteFile(path, bytes);
    ComPtr<IStream> stream;
    uint64_t size = 0;
    ASSERT_HR_EQ(OpenFileReadStream(path, stream.put(), &size), S_OK);
    EXPECT_EQ(size, 100u);

    // Each seek from position 40; the position after it (unchanged when refused).
    struct SeekCase {
        LONGLONG move;
        DWORD origin;
        HRESULT result;
        ULONG64 position;
    };
    // The file has 100 bytes, so -100 from the end lands on 0 and -101 would land before the
    // start. INT64_MAX from the end exceeds the signed range when added to 100 and must be
    // refused, not wrapped. Origin 3 is none of the three STREAM_SEEK values.
    const SeekCase seeks[] = {
        {0, STREAM_SEEK_SET, S_OK, 0},
        {99, STREAM_SEEK_SET, S_OK, 99},
        {150, STREAM_SEEK_SET, S_OK, 150},  // past the end is allowed; reads give nothing
        {-1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 40},
        {10, STREAM_SEEK_CUR, S_OK, 50},
        {-40, STREAM_SEEK_CUR, S_OK, 0},
        {-41, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 40},
        {0, STREAM_SEEK_END, S_OK, 100},
        {-100, STREAM_SEEK_END, S_OK, 0},
        {-101, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 40},
        {INT64_MIN, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 40},
        {INT64_MAX, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 40},
        {0, 3, STG_E_INVALIDFUNCTION, 40},
    };
    for (const SeekCase& c : seeks) {
        // Starting again from 40 keeps the cases independent and gives a refused seek a position
        // that must survive.
        ASSERT_HR_EQ(stream->Seek(Move(40), STREAM_SEEK_SET, nullptr), S_OK);
        ULARGE_INTEGER at;
        at.QuadPart = 12345;
        EXPECT_HR_EQ(stream->Seek(Move(c.move), c.origin, &at), c.result)
            << c.move << " from " << c.origin;
        // The reported position is compared only on success; after a refusal the stream itself is
        // asked, just below.
        if (SUCCEEDED(c.result)) {
            EXPECT_EQ(at.QuadPart, c.position);
        }
        EXPECT_EQ(Position(stream.get()), c.position) << c.move << " from " << c.origin;
    }

    // Reads from a position: whole, short at the end, nothing past it; always S_OK.
    struct ReadCase {
        LONGLONG from;
        ULONG want;
        ULONG got;
    };
    // Asking for 10 bytes at 95 gives the 5 that remain, and asking for 4 at 150 gives none. The
    // second number is asked for, the third expected.
    const ReadCase reads[] = {{0, 54, 54}, {90, 10, 10}, {95, 10, 5},
                              {100, 4, 0}, {150, 4, 0},  {0, 1000, 100}};
    for (const ReadCase& c : reads) {
        ASSERT_HR_EQ(stream->Seek(Move(c.from), STREAM_SEEK_SET, nullptr), S_OK);
        std::vector<uint8_t> into(c.want, 0xEE);
        ULONG got = 999;
        EXPECT_HR_EQ(stream->Read(into.data(), c.want, &got), S_OK) << c.from;
        ASSERT_EQ(got, c.got) << c.from;
        for (ULONG i = 0; i < got; ++i)
            ASSERT_EQ(into[i], bytes[static_cast<size_t>(c.from) + i]);
        // The position advances by the bytes delivered, not by those asked for: 95 + 5 = 100 in
        // the short case.
        EXPECT_EQ(Position(stream.get()), static_cast<ULONG64>(c.from) + c.got);
    }
    ULONG got = 7;
    // Even a refused read sets the count, so a caller that looks only at `got` does not take the
    // old 7 for data.
    EXPECT_HR_EQ(stream->Read(nullptr, 4, &got), STG_E_INVALIDPOINTER);
    EXPECT_EQ(got, 0u);

    STATSTG stat;
    ASSERT_HR_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 100u);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(stat.pwcsName, nullptr);
    EXPECT_HR_EQ(stream->Stat(nullptr, STATFLAG_NONAME), STG_E_INVALIDPOINTER);
    EXPECT_HR_EQ(stream->Stat(&stat, 99), STG_E_INVALIDFLAG);

    // Read-only: nothing changes the file.
    ULONG written = 5;
    EXPECT_HR_EQ(stream->Write(bytes.data(), 4, &written), STG_E_ACCESSDENIED);
    EXPECT_EQ(written, 0u);
    ULARGE_INTEGER newSize;
    newSize.QuadPart = 10;
    EXPECT_HR_EQ(stream->SetSize(newSize), STG_E_ACCESSDENIED);
    // Preset to a live pointer, to show that the refused Clone clears it.
    IStream* clone = stream.get();
    EXPECT_HR_EQ(stream->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);
    EXPECT_HR_EQ(stream->LockRegion(newSize, newSize, 0), STG_E_INVALIDFUNCTION);
    // The mapping has to go first: Windows does not delete a file that is still mapped.
    stream.reset();

    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadWholeFile(path, &back));
    EXPECT_BYTES_EQ(back, bytes);
    std::remove(path.c_str());
}

TEST(AdjustFileStreams, BothStreamsAnswerForTheirInterfacesOnly) {
    const std::string path = "adjust_file_streams_query.bin";
    WriteFile(path, Counting(3));
    ComPtr<IStream> reader;
    uint64_t size = 0;
    ASSERT_HR_EQ(OpenFileReadStream(path, reader.put(), &size), S_OK);
    ComPtr<IStream> writer;
    ASSERT_HR_EQ(CreateFileWriteStream(path + ".out", writer.put()), S_OK);
    // Both streams have one reference here, held by their ComPtr, and the count at the end of the
    // loop body relies on that.
    for (IStream* stream : {reader.get(), writer.get()}) {
        for (const IID* iid : {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream}) {
            void* asked = nullptr;
            ASSERT_HR_EQ(stream->QueryInterface(*iid, &asked), S_OK);
            // The three interfaces form a single inheritance chain, so they are all expected at
            // the same address.
            EXPECT_EQ(asked, static_cast<void*>(stream));
            // Gives back the reference that QueryInterface added.
            static_cast<IUnknown*>(asked)->Release();
        }
        void* other = stream;
        EXPECT_HR_EQ(stream->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
        EXPECT_EQ(other, nullptr);
        stream->AddRef();
        // Exactly 1 is left only if each successful query added one reference and the refused one
        // added none.
        EXPECT_EQ(stream->Release(), 1u);
    }
    EXPECT_HR_EQ(CloseFileWriteStream(writer.get()), S_OK);
    writer.reset();
    reader.reset();
    std::remove(path.c_str());
    std::remove((path + ".out").c_str());
}

// The engine reads the mapped input in place; the output is no block of memory to read.
TEST(AdjustFileStreams, OnlyTheReadStreamGivesItsBytesInPlace) {
    const std::string path = "adjust_file_streams_bytes.bin";
    const std::vector<uint8_t> content = Counting(70000);
    WriteFile(path, content);
    ComPtr<IStream> reader;
    uint64_t size = 0;
    ASSERT_HR_EQ(OpenFileReadStream(path, reader.put(), &size), S_OK);
    const BYTE* bytes = nullptr;
    uint64_t count = 0;
    // The bytes belong to the stream, so they are compared while `reader` still holds it.
    ASSERT_HR_EQ(MemoryStreamBytes(reader.get(), &bytes, &count), S_OK);
    ASSERT_EQ(count, content.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + count), content);

    ComPtr<IStream> writer;
    ASSERT_HR_EQ(CreateFileWriteStream(path + ".out", writer.put()), S_OK);
    // Preset to a plausible block, to show that the refusal clears both the pointer and the count.
    bytes = content.data();
    count = 5;
    EXPECT_HR_EQ(MemoryStreamBytes(writer.get(), &bytes, &count), E_NOINTERFACE);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_HR_EQ(CloseFileWriteStream(writer.get()), S_OK);
    writer.reset();
    reader.reset();
    std::remove(path.c_str());
    std::remove((path + ".out").c_str());
}

TEST(AdjustFileStreams, MissingOrEmptyInput) {
    ComPtr<IStream> stream;
    uint64_t size = 7;
    EXPECT_HR_FAILED(OpenFileReadStream("no_such_input_for_adjust.bmp", stream.put(), &size));
    // A failed open must not hand out a stream.
    EXPECT_EQ(stream.get(), nullptr);

    const std::string path = "adjust_file_streams_empty.bin";
    WriteFile(path, {});
    // Neither mmap nor CreateFileMapping maps a file of length 0, so an empty input is a case of
    // its own: it opens, has size 0 and reads as ended.
    ASSERT_HR_EQ(OpenFileReadStream(path, stream.put(), &size), S_OK);
    EXPECT_EQ(size, 0u);
    uint8_t byte = 0;
    ULONG got = 9;
    EXPECT_HR_EQ(stream->Read(&byte, 1, &got), S_OK);
    EXPECT_EQ(got, 0u);
    stream.reset();
    std::remove(path.c_str());
}

TEST(AdjustFileStreams, WriteStreamWritesWherePositionedAndSizesTheFile) {
    const std::string path = "adjust_file_streams_write.bin";
    ComPtr<IStream> stream;
    ASSERT_HR_EQ(CreateFileWriteStream(path, stream.put()), S_OK);
    // Grown up front as the engine does, filled past the buffer's size in row-sized pieces,
    // one piece larger than the buffer, the head patched last.
    const std::vector<uint8_t> bytes = Counting(3 * 1024 * 1024 + 77);
    ULARGE_INTEGER grown;
    // 3145805 bytes of content plus 500 that are never written and must be cut off again below.
    grown.QuadPart = bytes.size() + 500;
    ASSERT_HR_EQ(stream->SetSize(grown), S_OK);
    // The first 10 bytes are left for last, so the stream has to go back to an earlier position
    // after the bulk of the data.
    ASSERT_HR_EQ(stream->Seek(Move(10), STREAM_SEEK_SET, nullptr), S_OK);
    const size_t big = 1536 * 1024;
    size_t at = 10;
    while (at < bytes.size()) {
        // From 10 in steps of 5000, the hundredth step reaches 500010, and that one piece is
        // 1572864 bytes long. It starts after small writes and is followed by more of them, so the
        // order of buffered and large data is tested. The last piece is cut to the 2931 bytes that
        // remain.
        const size_t piece = at == 10 + 5000 * 100 ? big : 5000;
        const ULONG n = static_cast<ULONG>(std::min(piece, bytes.size() - at));
        ULONG written = 0;
        ASSERT_HR_EQ(stream->Write(bytes.data() + at, n, &written), S_OK);
        ASSERT_EQ(written, n);
        at += n;
    }
    EXPECT_EQ(Position(stream.get()), bytes.size());
    ASSERT_HR_EQ(stream->Seek(Move(0), STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_HR_EQ(stream->Write(bytes.data(), 10, nullptr), S_OK);

    STATSTG stat;
    ASSERT_HR_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    // Writing inside the grown range leaves the size alone: it is still 3146305, although only
    // 3145805 bytes were filled.
    EXPECT_EQ(stat.cbSize.QuadPart, grown.QuadPart);
    ULARGE_INTEGER end;
    EXPECT_HR_EQ(stream->Seek(Move(0), STREAM_SEEK_END, &end), S_OK);
    // The end is that of the grown file, not the last byte written.
    EXPECT_EQ(end.QuadPart, grown.QuadPart);
    // Trimmed back to what was written; then a write past the end extends it.
    ULARGE_INTEGER trimmed;
    trimmed.QuadPart = bytes.size();
    ASSERT_HR_EQ(stream->SetSize(trimmed), S_OK);
    ASSERT_HR_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, bytes.size());
    uint8_t byte = 0;
    ULONG read = 3;
    // The stream is for output only, and a refused read still sets its count to 0.
    EXPECT_HR_EQ(stream->Read(&byte, 1, &read), STG_E_ACCESSDENIED);
    EXPECT_EQ(read, 0u);

    // Closing ends the stream's use but not the object, which the ComPtr still holds: a later
    // write and a second close are refused with an error of their own.
    EXPECT_HR_EQ(CloseFileWriteStream(stream.get()), S_OK);
    EXPECT_HR_EQ(stream->Write(bytes.data(), 1, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_HR_EQ(CloseFileWriteStream(stream.get()), STG_E_INVALIDFUNCTION);
    stream.reset();
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadWholeFile(path, &back));
    // Equality covers the head patched last, the joins between pieces and the removal of the 500
    // extra bytes.
    EXPECT_BYTES_EQ(back, bytes);
    std::remove(path.c_str());
}

// Counts whatever is in the folder, so a temporary file left behind shows up as well as the
// target.
size_t EntriesIn(const std::string& folder) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n;
}

TEST(AdjustFileStreams, OutputAppearsOnlyWhenTheFillSucceeds) {
    const std::string folder = "adjust_file_streams_out";
    // Entries left by an earlier run that stopped midway would upset the counts below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/out.bmp";
    std::string error;

    // A fill that writes, then fails: its HRESULT comes back and the folder stays empty.
    const HRESULT refused = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    EXPECT_HR_EQ(WriteStreamFileWhole(
                     path,
                     [&](IStream* stream) {
                         const std::vector<uint8_t> bytes = Counting(5000);
                         // The write itself succeeds, so the failure that comes back can only be
                         // the one the fill returns.
                         EXPECT_HR_EQ(stream->Write(bytes.data(), 5000, nullptr), S_OK);
                         return refused;
                     },
                     &error),
                 refused);
    // Neither the target nor a temporary file is left.
    EXPECT_EQ(EntriesIn(folder), 0u);

    // A fill that succeeds replaces an older file whole.
    WriteFile(path, Counting(10));
    const std::vector<uint8_t> bytes = Counting(70000);
    ASSERT_HR_EQ(WriteStreamFileWhole(
                     path,
                     [&](IStream* stream) {
                         return stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()),
                                              nullptr);
                     },
                     &error),
                 S_OK)
        << error;
    // One entry means that the new file took the old one's name and the temporary name is gone.
    EXPECT_EQ(EntriesIn(folder), 1u);
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadWholeFile(path, &back));
    EXPECT_BYTES_EQ(back, bytes);

    // No folder: nothing is created and the failure says so.
    error.clear();
    EXPECT_HR_FAILED(WriteStreamFileWhole(
        folder + "/missing/out.bmp", [](IStream*) { return S_OK; }, &error));
    EXPECT_FALSE(error.empty());
    // The one entry is out.bmp from the step before; the failed call added nothing to it.
    EXPECT_EQ(EntriesIn(folder), 1u);
    std::filesystem::remove_all(folder);
}

}  // namespace
