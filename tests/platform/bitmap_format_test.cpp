// The bitmap format module against the tests' own bitmap builder, which lays files out
// independently: the row size, the declared pixel bytes and the headers it reads and stores.
// Both builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/bitmap_format.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/test_printers.h"

using namespace test_bitmaps;

namespace {

// Width and bits are 64-bit like the expected result, so the last two table rows can state sizes
// that no 32-bit product could hold.
struct RowCase {
    const char* name;
    uint64_t width, bits, expected;
};

TEST(BitmapFormat, RowBytesArePaddedToWholeWords) {
    // A row is its bits rounded up to whole 4-byte words: 33 pixels at 1 bit need two words, so 8
    // bytes, and 5 pixels at 24 bits are 120 bits, so 16. At 0x7FFFFFFF pixels of 16 bits the row
    // is 0xFFFFFFFE bytes before padding and 0x100000000 after, which 32-bit arithmetic would wrap
    // to 0.
    const RowCase cases[] = {
        {"1 bit, 1 pixel", 1, 1, 4},
        {"1 bit, 32 pixels", 32, 1, 4},
        {"1 bit, 33 pixels", 33, 1, 8},
        {"8 bits, 3 pixels", 3, 8, 4},
        {"24 bits, 5 pixels", 5, 24, 16},
        {"32 bits, 7 pixels", 7, 32, 28},
        {"the widest header at 16 bits", 0x7FFFFFFF, 16, 0x100000000ull},
        {"the widest header at 65535 bits", 0x7FFFFFFF, 65535, 0xFFFEFFFE004ull},
    };
    for (const RowCase& c : cases)
        EXPECT_EQ(bitmap_format::RowBytes(c.width, c.bits), c.expected) << c.name;
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        // Widths up to 69 pass the 1-bit word boundaries at 32 and 64 pixels, and the deeper
        // formats go through every remainder of the padding.
        for (LONG width = 1; width < 70; ++width)
            EXPECT_EQ(bitmap_format::RowBytes(width, bits), StandardStride(width, bits))
                << width << " pixels at " << bits << " bits";
    }
}

struct FormatDeclaredCase {
    const char* name;
    LONG width, height;
    WORD bits;
    uint64_t expected;
};

TEST(BitmapFormat, DeclaredPixelBytesCountEveryRowOfEitherOrder) {
    // Five pixels at 24 bits take 16 bytes a row, so three rows give 48 whichever sign the height
    // has. INT32_MIN has no positive counterpart in a LONG, so its 2^31 rows of 4 bytes come out
    // right only if the height is widened before it is negated.
    const FormatDeclaredCase cases[] = {
        {"bottom-up", 5, 3, 24, 48},
        {"top-down", 5, -3, 24, 48},
        {"no width", 0, 3, 24, 0},
        {"a negative width", -5, 3, 24, 0},
        {"no rows", 5, 0, 24, 0},
        {"the most rows, top-down", 1, INT32_MIN, 8, uint64_t{4} << 31},
    };
    for (const FormatDeclaredCase& c : cases)
        EXPECT_EQ(bitmap_format::DeclaredPixelBytes(c.width, c.height, c.bits), c.expected)
            << c.name;
}

// What the module stores is what the builder writes, and what it reads is what was stored.
TEST(BitmapFormat, HeadersMatchTheIndependentBuilder) {
    struct Case {
        const char* name;
        LONG width, rows;
        int bits;
        DWORD paletteEntries;
    };
    const Case cases[] = {
        {"8-bit grey", 7, 3, 8, 256},
        {"24-bit", 5, 4, 24, 0},
        {"32-bit", 3, 2, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same 3937 goes to the builder and to the module, since the resolution fields take
        // part in the byte comparison below.
        const std::vector<uint8_t> built =
            BitmapBuilder(c.width, c.rows, c.bits).Resolution(3937, 3937).Build();
        const bitmap_format::Headers headers = bitmap_format::UncompressedHeaders(
            c.width, c.rows, WORD(c.bits), c.paletteEntries, 3937);
        std::vector<uint8_t> stored(bitmap_format::kHeadersBytes);
        bitmap_format::StoreHeaders(headers, stored.data());
        // The file header's 32-bit fields are packed off their alignment: compared as values
        // (EXPECT_EQ would bind references to them).
        EXPECT_EQ(DWORD{headers.file.bfSize}, built.size());
        // The builder leaves biClrImportant at 0; every other field is the same.
        std::vector<uint8_t> expected(built.begin(), built.begin() + stored.size());
        // Offset 50 is the 14-byte file header plus 36 bytes into the info header, where
        // biClrImportant lies. Clearing it on both sides leaves that one field out of the
        // comparison.
        std::memset(expected.data() + 50, 0, 4);
        std::memset(stored.data() + 50, 0, 4);
        EXPECT_BYTES_EQ(stored, expected);

        // Reading the builder's bytes rather than the stored ones keeps a mistake shared by the
        // module's store and read from cancelling itself out.
        const BITMAPFILEHEADER file = bitmap_format::ReadFileHeader(built.data());
        const BITMAPINFOHEADER info = bitmap_format::ReadInfoHeader(built.data() + 14);
        EXPECT_EQ(WORD{file.bfType}, kBitmapFileType);
        EXPECT_EQ(DWORD{file.bfOffBits}, DWORD{headers.file.bfOffBits});
        EXPECT_EQ(info.biWidth, c.width);
        EXPECT_EQ(info.biHeight, c.rows);
        EXPECT_EQ(info.biBitCount, c.bits);
        EXPECT_EQ(info.biXPelsPerMeter, 3937);
        // The pixels run from bfOffBits to the end of the file, so the declared size must equal
        // what is left there: 3 rows of 8 bytes, 24 in all, for the 7-pixel grey case.
        EXPECT_EQ(bitmap_format::DeclaredPixelBytes(info), built.size() - file.bfOffBits);
    }
}

TEST(BitmapFormat, NegativeFieldsSurviveAStoreAndARead) {
    BITMAPINFOHEADER info{};
    // Only a value to carry through: the buffer below holds 40 bytes, so neither the store nor the
    // read may take biSize as the length to copy.
    info.biSize = 124;
    info.biWidth = -2;
    info.biHeight = INT32_MIN;
    info.biBitCount = 32;
    info.biCompression = BI_BITFIELDS;
    info.biXPelsPerMeter = -1;
    info.biClrImportant = 0xFFFFFFFF;
    uint8_t bytes[40];
    bitmap_format::StoreInfoHeader(info, bytes);
    // biHeight starts at offset 8, low byte first, so INT32_MIN (0x80000000) is stored as 00 00 00
    // 80.
    EXPECT_EQ(bytes[8], 0x00);
    EXPECT_EQ(bytes[11], 0x80);
    const BITMAPINFOHEADER back = bitmap_format::ReadInfoHeader(bytes);
    EXPECT_EQ(std::memcmp(&back, &info, sizeof(info)), 0);
}

}  // namespace
