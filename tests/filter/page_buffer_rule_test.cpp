// What the filter stream's buffer reserves for the headers it is given: the declared file, or
// the largest page's file when the header lies past it or declares nothing usable.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "engine/dib/dib_page.h"
#include "tests/support/test_printers.h"

namespace {

struct HeaderCase {
    const char* name;
    LONG width;
    LONG height;
    int bits;
    uint64_t expected;  // 0: the header declares nothing usable
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.name << ": " << c.width << " x " << c.height << " at " << c.bits << " bits";
}

// A 54-byte header as a driver writes it: 14-byte file header, 40-byte info header, the
// pixels right after (and after a palette of 2^bits entries up to 8 bits).
std::vector<uint8_t> Header(LONG width, LONG height, int bits) {
    std::vector<uint8_t> h(kPageHeaderBytes, 0);
    auto put32 = [&h](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    h[0] = 'B';
    h[1] = 'M';
    const uint32_t palette = bits <= 8 ? (4u << bits) : 0u;
    put32(10, 54 + palette);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    h[26] = 1;
    h[28] = static_cast<uint8_t>(bits);
    return h;
}

class DeclaredPageFile : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DeclaredPageFile, IsTheFileOrTheCap) {
    const HeaderCase c = GetParam();
    EXPECT_EQ(DeclaredPageFileBytes(Header(c.width, c.height, c.bits).data()), c.expected);
}

constexpr uint64_t kCap = kMaxPageFileBytes;

INSTANTIATE_TEST_SUITE_P(
    Headers, DeclaredPageFile,
    ::testing::Values(HeaderCase{"grey_a4_600", 4960, 7016, 8, 1078 + 4960ull * 7016},
                      HeaderCase{"rgb24_padded_rows", 5, 3, 24, 54 + 16 * 3},
                      HeaderCase{"rgb32_top_down", 100, -50, 32, 54 + 400 * 50},
                      HeaderCase{"one_bit", 33, 2, 1, 62 + 8 * 2},
                      HeaderCase{"largest_page", 1 << 14, 1 << 15, 32, 54 + (1ull << 31)},
                      HeaderCase{"past_the_cap", 1 << 14, (1 << 15) + 1, 8, kCap},
                      HeaderCase{"most_negative_height", 1, INT32_MIN, 8, kCap},
                      HeaderCase{"no_width", 0, 10, 24, 0},
                      HeaderCase{"negative_width", -3, 10, 24, 0},
                      HeaderCase{"no_rows", 10, 0, 24, 0}, HeaderCase{"bit_count_3", 10, 10, 3, 0},
                      HeaderCase{"bit_count_0", 10, 10, 0, 0}),
    test_printers::CaseName());

TEST(DeclaredPageFileOddHeaders, NothingUsableOrTheCap) {
    std::vector<uint8_t> h = Header(100, 100, 24);
    h[0] = 'X';  // no signature
    EXPECT_EQ(DeclaredPageFileBytes(h.data()), 0u);
    h = Header(100, 100, 24);
    h[14] = 12;  // a core header has no 32-bit width and height
    EXPECT_EQ(DeclaredPageFileBytes(h.data()), 0u);
    h = Header(100, 100, 24);
    h[10] = h[11] = h[12] = h[13] = 0xFF;  // pixels "at 4 GiB"
    EXPECT_EQ(DeclaredPageFileBytes(h.data()), kCap);
    h = Header(100, 100, 24);
    h[12] = 0x10;  // pixels 1 MiB in, past a gap
    EXPECT_EQ(DeclaredPageFileBytes(h.data()), 0x100036u + 300u * 100);
}

// A MEMORYBMP page: a DIB's header (the file's without its first 14 bytes) declares the DIB,
// the pixels after the implied palette or masks; a page beginning with a file header is the
// file it is.
TEST_P(DeclaredPageFile, AsADibIsTheFileLessItsFileHeader) {
    const HeaderCase c = GetParam();
    const std::vector<uint8_t> file = Header(c.width, c.height, c.bits);
    std::vector<uint8_t> dib(file.begin() + 14, file.end());
    dib.resize(kPageHeaderBytes, 0);
    const uint64_t expected = c.expected == 0 || c.expected == kCap ? c.expected : c.expected - 14;
    EXPECT_EQ(DeclaredMemoryBitmapBytes(dib.data()), expected);
    EXPECT_EQ(DeclaredMemoryBitmapBytes(file.data()), c.expected);
}

TEST(DeclaredMemoryBitmap, OddDibHeaders) {
    std::vector<uint8_t> file = Header(100, 100, 32);
    std::vector<uint8_t> dib(file.begin() + 14, file.end());
    dib.resize(kPageHeaderBytes, 0);
    dib[16] = 3;  // bit fields: three masks after the 40-byte header
    EXPECT_EQ(DeclaredMemoryBitmapBytes(dib.data()), 52u + 400u * 100);
    dib[0] = 12;  // a core header
    EXPECT_EQ(DeclaredMemoryBitmapBytes(dib.data()), 0u);
    dib[0] = 40;
    dib[32] = dib[33] = dib[34] = dib[35] = 0xFF;  // a palette of 2^32 entries
    EXPECT_EQ(DeclaredMemoryBitmapBytes(dib.data()), kCap);

    EXPECT_TRUE(BeginsWithFileHeader(file.data(), file.size()));
    EXPECT_FALSE(BeginsWithFileHeader(dib.data(), dib.size()));
    EXPECT_FALSE(BeginsWithFileHeader(file.data(), 17));  // too short to tell
    file[14] = 12;                                        // "BM", but no info header a DIB has
    EXPECT_FALSE(BeginsWithFileHeader(file.data(), file.size()));
}

}  // namespace
