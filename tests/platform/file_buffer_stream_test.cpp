// The file buffer (CreateFileBufferStream): whatever its header declares, true, too big, too
// small or nothing, and however the header arrives, every byte written reads back; sizes past
// the rule's limit are refused and change nothing. Both builds (on Windows the reservation is
// the platform's own).
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/memory_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

// The size is the first four bytes, little-endian: tests write whatever they like there.
ULONG64 DeclaredSize(const BYTE* header) {
    // Each byte is widened before its shift. As an int, a top byte of 0x80 or more would turn
    // negative at << 24 and sign-extend into a huge size. The bytes E0 93 04 00 give 0x000493E0,
    // which is 300000.
    return static_cast<ULONG64>(header[0]) | static_cast<ULONG64>(header[1]) << 8 |
           static_cast<ULONG64>(header[2]) << 16 | static_cast<ULONG64>(header[3]) << 24;
}
constexpr ULONG64 kLimit = 4 * 1024 * 1024;
const FileBufferRule kRule = {4, DeclaredSize, kLimit};

// A file of `bytes` whose first four bytes declare `declared`.
std::vector<uint8_t> FileDeclaring(uint32_t declared, size_t bytes) {
    // The fill is i * 31 plus the number of the 4096-byte block. The first part alone repeats
    // every 256 bytes, so a block copied to the wrong place would still match; with the second
    // part, byte 0 is 0 and byte 4096 is 1.
    std::vector<uint8_t> file(bytes);
    for (size_t i = 0; i < bytes; ++i)
        file[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    // The header overwrites the start of the pattern. The check against `bytes` keeps a file
    // shorter than the header in bounds: a 3-byte file gets only the low three bytes of the size.
    for (size_t i = 0; i < 4 && i < bytes; ++i)
        file[i] = static_cast<uint8_t>(declared >> (8 * i));
    return file;
}

// A fatal assertion needs a function that returns void, so a failed creation is only recorded here
// and callers must check the pointer before they use it.
ComPtr<IStream> NewBuffer() {
    ComPtr<IStream> stream;
    EXPECT_HR_EQ(CreateFileBufferStream(&kRule, stream.put()), S_OK);
    return stream;
}

// Writes from the stream's current position and does not rewind. `chunk` must not be zero, or the
// loop would never advance. The last piece is cut to what remains: 300000 bytes by 65536 make four
// full writes and one of 37856.
HRESULT WriteAll(IStream* stream, const std::vector<uint8_t>& file, size_t chunk) {
    for (size_t at = 0; at < file.size(); at += chunk) {
        const ULONG count = static_cast<ULONG>(file.size() - at < chunk ? file.size() - at : chunk);
        ULONG written = 0;
        const HRESULT hr = stream->Write(file.data() + at, count, &written);
        if (FAILED(hr))
            return hr;
        // A short write that still answers success counts as a failure, or the next piece would
        // leave the file misaligned.
        if (written != count)
            return E_FAIL;
    }
    return S_OK;
}

struct DeclaredCase {
    const char* name;
    uint32_t declared;
    size_t bytes;
    size_t chunk;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DeclaredCase.
void PrintTo(const DeclaredCase& c, std::ostream* out) {
    *out << c.name << ": declares " << c.declared << ", " << c.bytes << " bytes written " << c.chunk
         << " at a time";
}

class FileBufferDeclared : public ::testing::TestWithParam<DeclaredCase> {};

TEST_P(FileBufferDeclared, EveryByteWrittenReadsBack) {
    const DeclaredCase c = GetParam();
    const std::vector<uint8_t> file = FileDeclaring(c.declared, c.bytes);
    ComPtr<IStream> stream = NewBuffer();
    ASSERT_TRUE(stream);
    ASSERT_HR_EQ(WriteAll(stream.get(), file, c.chunk), S_OK);
    EXPECT_EQ(StreamSize(stream.get()), file.size());
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), file);
}

// The limit is 4194304, so 4000000 is an acceptable declaration that the file never fills, while
// 0xFFFFFFFF lies past it and must not stop the 300000 real bytes. In chunks of 3 the header's
// fourth byte comes with the second write; a file of 3 bytes never supplies it.
INSTANTIATE_TEST_SUITE_P(
    Headers, FileBufferDeclared,
    ::testing::Values(DeclaredCase{"true_size_in_driver_chunks", 300000, 300000, 65536},
                      DeclaredCase{"true_size_header_byte_by_byte", 5000, 5000, 1},
                      DeclaredCase{"header_split_across_writes", 70000, 70000, 3},
                      DeclaredCase{"lies_big", 4000000, 150000, 65536},
                      DeclaredCase{"lies_small", 1000, 1100000, 65536},
                      DeclaredCase{"lies_small_one_write", 10, 200000, 200000},
                      DeclaredCase{"declares_nothing", 0, 300000, 65536},
                      DeclaredCase{"declares_past_the_limit", 0xFFFFFFFFu, 300000, 65536},
                      DeclaredCase{"never_completes_its_header", 0, 3, 1}),
    test_printers::CaseName());

TEST(FileBuffer, SizesPastTheLimitAreRefusedAndChangeNothing) {
    const std::vector<uint8_t> file = FileDeclaring(1000, 1000);
    ComPtr<IStream> stream = NewBuffer();
    ASSERT_TRUE(stream);
    ASSERT_HR_EQ(WriteAll(stream.get(), file, 1000), S_OK);

    // One byte past the limit is the smallest size to be refused, for SetSize and for Seek alike.
    EXPECT_HR_EQ(stream->SetSize(Size(kLimit + 1)), STG_E_MEDIUMFULL);
    EXPECT_HR_EQ(stream->Seek(Offset(kLimit + 1), STREAM_SEEK_SET, nullptr), STG_E_MEDIUMFULL);
    ASSERT_HR_EQ(stream->Seek(Offset(kLimit - 2), STREAM_SEEK_SET, nullptr), S_OK);
    const uint8_t four[4] = {1, 2, 3, 4};
    // The 99 shows that a refused write sets the count to zero itself. Starting at limit - 2, two
    // of the four bytes would fit, yet none may be stored.
    ULONG written = 99;
    EXPECT_HR_EQ(stream->Write(four, 4, &written), STG_E_MEDIUMFULL);
    EXPECT_EQ(written, 0u);
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), file);

    // Up to the limit itself is taken, past the reservation the header asked for.
    ASSERT_HR_EQ(stream->Seek(Offset(kLimit - 4), STREAM_SEEK_SET, nullptr), S_OK);
    // This write ends at exactly limit - 4 + 4, so the limit is inclusive, although the header
    // declared only 1000 bytes.
    EXPECT_HR_EQ(stream->Write(four, 4, &written), S_OK);
    EXPECT_EQ(StreamSize(stream.get()), kLimit);
}

TEST(FileBuffer, GapsAndRegrowthReadAsZeros) {
    const std::vector<uint8_t> file = FileDeclaring(200000, 100000);
    ComPtr<IStream> stream = NewBuffer();
    ASSERT_TRUE(stream);
    ASSERT_HR_EQ(WriteAll(stream.get(), file, 65536), S_OK);
    // Trimmed, then grown again: the bytes that were there are gone.
    ASSERT_HR_EQ(stream->SetSize(Size(10)), S_OK);
    // Growing back to 100000 stays below the declared 200000, so old bytes could still lie in the
    // reserved memory; they have to be cleared, not just hidden by the smaller size.
    ASSERT_HR_EQ(stream->SetSize(Size(100000)), S_OK);
    std::vector<uint8_t> expected(100000, 0);
    std::copy(file.begin(), file.begin() + 10, expected.begin());
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), expected);

    // A write past the end, past the reservation too, leaves zeros in the gap.
    ASSERT_HR_EQ(stream->Seek(Offset(300000), STREAM_SEEK_SET, nullptr), S_OK);
    const uint8_t last = 0xEE;
    ASSERT_HR_EQ(stream->Write(&last, 1, nullptr), S_OK);
    // The content ended at 100000 and the write lands at 300000, so bytes 100000 to 299999 must
    // read as zeros and the final size is 300001.
    expected.resize(300000, 0);
    expected.push_back(0xEE);
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), expected);
}

TEST(FileBuffer, CloneFollowsTheContentIntoItsLargerReservation) {
    const std::vector<uint8_t> file = FileDeclaring(100, 500000);
    ComPtr<IStream> stream = NewBuffer();
    ASSERT_TRUE(stream);
    ASSERT_HR_EQ(WriteAll(stream.get(), std::vector<uint8_t>(file.begin(), file.begin() + 50), 50),
                 S_OK);
    ComPtr<IStream> clone;
    ASSERT_HR_EQ(stream->Clone(clone.put()), S_OK);
    // The clone writes on: past the reservation of 100, the content moves once.
    ASSERT_HR_EQ(clone->Seek(Offset(50), STREAM_SEEK_SET, nullptr), S_OK);
    // The first piece of 65536 bytes, starting at 50, already crosses the declared 100. The
    // original stream takes no part in that move, so it must find the content through state shared
    // with the clone, not through an address of its own.
    ASSERT_HR_EQ(WriteAll(clone.get(), std::vector<uint8_t>(file.begin() + 50, file.end()), 65536),
                 S_OK);
    stream->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), file);
    // Releasing the stream that caused the move must not free the content while the other one
    // still holds it.
    clone.reset();
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), file);
}

TEST(FileBuffer, UnusableRulesAreInvalidArgs) {
    ComPtr<IStream> stream;
    EXPECT_HR_EQ(CreateFileBufferStream(nullptr, stream.put()), E_INVALIDARG);
    const FileBufferRule noReservation = {4, nullptr, kLimit};
    EXPECT_HR_EQ(CreateFileBufferStream(&noReservation, stream.put()), E_INVALIDARG);
    const FileBufferRule longHeader = {kMostFileHeaderBytes + 1, DeclaredSize, kLimit};
    EXPECT_HR_EQ(CreateFileBufferStream(&longHeader, stream.put()), E_INVALIDARG);
    const FileBufferRule noLimit = {4, DeclaredSize, 0};
    EXPECT_HR_EQ(CreateFileBufferStream(&noLimit, stream.put()), E_INVALIDARG);
    // One pointer serves all the refused calls above, so this shows that none of them handed out a
    // stream.
    EXPECT_FALSE(stream);
    EXPECT_HR_EQ(CreateFileBufferStream(&kRule, nullptr), E_INVALIDARG);
}

}  // namespace
