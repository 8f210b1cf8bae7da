/*
 * Checks the bitmap encoder and decoder against each other and against bytes worked out by hand.
 * Round trips encode a patterned raster, inspect the header fields at their file offsets, then
 * decode and compare pixels. Decoder tests build their input with MakeBmp, so row order, palettes
 * and masks are tested without relying on the encoder. The malformed table starts from small
 * well-formed field sets, changes or cuts them, and expects a refusal that leaves the outputs
 * untouched.
 */
#include "tools/tamoscn-chart/bmp_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/little_endian.h"
#include "tools/tamoscn-chart/chart_patterns.h"
#include "tools/tamoscn-chart/tests/bmp_bytes.h"

namespace {

using chart::BmpInfo;
using chart::DecodeBmp;
using chart::EncodeBmp;
using chart::Raster;
using chart_test::BmpFields;
using chart_test::MakeBmp;

// Does no bounds check; callers must know that four bytes exist at `at`.
uint32_t Read32(const std::vector<uint8_t>& v, size_t at) {
    return little_endian::Read32(v.data() + at);
}

// A recognisable image: every pixel differs from its neighbours and from the padding zeros.
Raster Pattern(int w, int h, int channels) {
    Raster r(w, h, channels);
    // The step 37 is odd, so byte values repeat only after 256 bytes; the first RGB pixel is 11,
    // 48, 85. Swapped channels, rows or columns therefore show up in a comparison.
    for (size_t i = 0; i < r.pixels.size(); ++i)
        r.pixels[i] = uint8_t(i * 37 + 11);
    return r;
}

// The RGB image a decoder should give for `image` (grey levels spread to three channels).
Raster AsRgb(const Raster& image) {
    if (image.channels == 3)
        return image;
    Raster rgb(image.width, image.height, 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        rgb.pixels[3 * i] = rgb.pixels[3 * i + 1] = rgb.pixels[3 * i + 2] = image.pixels[i];
    }
    return rgb;
}

// The expected layout is written out as numbers instead of being computed as the encoder would.
// Pixels start at 54 (14-byte file header plus 40-byte info header), or at 1078 with a 256-entry
// palette of 4 bytes each. Rows round up to a multiple of four: 5 pixels at 24 bits are 15 bytes,
// stored as 16.
struct RoundTripCase {
    int width, height, channels, bits;
    uint32_t offBits;   // expected pixel offset
    uint32_t rowBytes;  // expected stored row length, padding included
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in failure
// messages instead of raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " " << c.bits << "-bit";
}

class BmpRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(BmpRoundTrip, EncodesBottomUpWithPaddedRowsAndDecodesBack) {
    const RoundTripCase c = GetParam();
    const Raster image = Pattern(c.width, c.height, c.channels);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(EncodeBmp(image, c.bits, 300, &file, &error)) << error;

    // Must be an ASSERT: the reads below use fixed offsets and would run past a file that came out
    // too short.
    ASSERT_EQ(file.size(), c.offBits + size_t(c.rowBytes) * c.height);
    EXPECT_EQ(Read32(file, 2), file.size());             // bfSize
    EXPECT_EQ(Read32(file, 10), c.offBits);              // bfOffBits
    EXPECT_EQ(int32_t(Read32(file, 22)), c.height);      // positive: bottom row first
    EXPECT_EQ(Read32(file, 34), c.rowBytes * c.height);  // biSizeImage
    // 300 / 0.0254 is 11811.02, which rounds to 11811.
    EXPECT_EQ(Read32(file, 38), 11811u);                 // 300 dpi in pels per metre
    EXPECT_EQ(Read32(file, 42), 11811u);
    // The first stored row is the image's bottom row.
    const uint8_t* bottom = image.Row(c.height - 1);
    if (c.channels == 1) {
        EXPECT_EQ(file[c.offBits], bottom[0]);
        // Palette entries are blue, green, red and a zero byte, so level 200 (0xC8) reads as
        // 0x00C8C8C8 at offset 854.
        EXPECT_EQ(Read32(file, 54 + 4 * 200), 0x00C8C8C8u);  // grey palette entry 200
    } else {
        EXPECT_EQ(file[c.offBits], bottom[2]);  // blue first
        EXPECT_EQ(file[c.offBits + 2], bottom[0]);
    }

    Raster decoded;
    BmpInfo info;
    ASSERT_TRUE(DecodeBmp(file.data(), file.size(), &decoded, &info, &error)) << error;
    EXPECT_EQ(info.bits, c.bits);
    EXPECT_FALSE(info.topDown);
    const Raster expected = AsRgb(image);
    EXPECT_EQ(decoded.width, expected.width);
    EXPECT_EQ(decoded.height, expected.height);
    EXPECT_EQ(decoded.pixels, expected.pixels);
}

// The 24-bit widths 1, 2 and 3 need one, two and three padding bytes (3 to 4, 6 to 8, 9 to 12),
// while 32-bit rows need none.
INSTANTIATE_TEST_SUITE_P(
    DepthsAndOddWidths, BmpRoundTrip,
    testing::Values(RoundTripCase{1, 1, 1, 8, 1078, 4}, RoundTripCase{5, 3, 1, 8, 1078, 8},
                    RoundTripCase{1, 2, 3, 24, 54, 4}, RoundTripCase{2, 2, 3, 24, 54, 8},
                    RoundTripCase{3, 4, 3, 24, 54, 12}, RoundTripCase{5, 1, 3, 24, 54, 16},
                    RoundTripCase{3, 2, 3, 32, 54, 12}),
    [](const testing::TestParamInfo<RoundTripCase>& p) {
        // Test names must be unique and limited to letters, digits and underscores, so a new case
        // needs a depth and size not already listed.
        return std::to_string(p.param.bits) + "bit_" + std::to_string(p.param.width) + "x" +
               std::to_string(p.param.height);
    });

TEST(BmpEncode, RefusesDepthsThatDoNotFitTheImage) {
    // The single byte 42 is a sentinel that shows whether a refused encode wrote to the output.
    std::vector<uint8_t> file{42};
    std::string error;
    EXPECT_FALSE(EncodeBmp(Pattern(2, 2, 1), 24, 100, &file, &error));
    EXPECT_FALSE(EncodeBmp(Pattern(2, 2, 3), 8, 100, &file, &error));
    EXPECT_FALSE(EncodeBmp(Pattern(2, 2, 3), 16, 100, &file, &error));
    EXPECT_FALSE(EncodeBmp(Raster(), 24, 100, &file, &error));
    EXPECT_EQ(file, std::vector<uint8_t>{42});  // untouched on failure
}

TEST(BmpEncode, ResolutionRoundsToNearestPelsPerMetre) {
    // 72 dpi is 2834.65 and 96 dpi is 3779.53 pixels per metre, so these two fail if the
    // conversion truncates.
    EXPECT_EQ(chart::DpiToPelsPerMeter(72), 2835);
    EXPECT_EQ(chart::DpiToPelsPerMeter(96), 3780);
    EXPECT_EQ(chart::DpiToPelsPerMeter(100), 3937);
    EXPECT_EQ(chart::DpiToPelsPerMeter(600), 23622);
}

TEST(BmpDecode, TopDownAndBottomUpGiveTheSamePicture) {
    // 2 × 2, 24-bit: rows of 6 bytes padded to 8.
    const std::vector<uint8_t> topRow = {1, 2, 3, 4, 5, 6, 0, 0};
    const std::vector<uint8_t> bottomRow = {7, 8, 9, 10, 11, 12, 0, 0};
    // The same two rows are stored in opposite orders; with the matching sign of the height, both
    // files must decode to topRow above bottomRow.
    std::vector<uint8_t> bottomUp = bottomRow, topDown = topRow;
    bottomUp.insert(bottomUp.end(), topRow.begin(), topRow.end());
    topDown.insert(topDown.end(), bottomRow.begin(), bottomRow.end());
    BmpFields f;
    f.width = 2;
    f.height = 2;
    Raster a, b;
    BmpInfo ia, ib;
    std::string error;
    const auto fileA = MakeBmp(f, {}, bottomUp);
    f.height = -2;
    const auto fileB = MakeBmp(f, {}, topDown);
    ASSERT_TRUE(DecodeBmp(fileA.data(), fileA.size(), &a, &ia, &error)) << error;
    ASSERT_TRUE(DecodeBmp(fileB.data(), fileB.size(), &b, &ib, &error)) << error;
    EXPECT_FALSE(ia.topDown);
    EXPECT_TRUE(ib.topDown);
    EXPECT_EQ(ib.height, 2);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ((std::vector<uint8_t>(a.pixels.begin(), a.pixels.begin() + 3)),
              (std::vector<uint8_t>{3, 2, 1}));  // top-left pixel, stored blue first
}

TEST(BmpDecode, IndexedDepthsUseTheirPalette) {
    // 1-bit, 10 pixels wide (two bytes, padded to four), palette red / blue.
    BmpFields f;
    f.width = 10;
    f.height = 1;
    f.bits = 1;
    f.coloursUsed = 2;
    const std::vector<uint8_t> palette = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue
    Raster image;
    std::string error;
    // 0xA0 is 10100000 and 0x40 is 01000000. The highest bit is the leftmost pixel, so the ones
    // fall on pixels 0, 2 and 9, and the last six bits of the second byte are unused.
    auto file = MakeBmp(f, palette, {0xA0, 0x40, 0, 0});  // 1010000001
    ASSERT_TRUE(DecodeBmp(file.data(), file.size(), &image, nullptr, &error)) << error;
    const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
    for (int x = 0; x < 10; ++x) {
        const bool one = x == 0 || x == 2 || x == 9;
        EXPECT_EQ(0, memcmp(image.Row(0) + 3 * x, one ? blue : red, 3)) << "pixel " << x;
    }

    // 4-bit: high nibble first; an index past a 3-entry palette reads as black.
    f.width = 3;
    f.bits = 4;
    f.coloursUsed = 3;
    const std::vector<uint8_t> palette3 = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
    // The nibbles are 2, 1, 15 and one unused. Entry 2 is stored as 70, 80, 90 in blue, green, red
    // order, so it decodes to 90, 80, 70; index 15 has no entry and gives 0, 0, 0.
    file = MakeBmp(f, palette3, {0x21, 0xF0, 0, 0});
    ASSERT_TRUE(DecodeBmp(file.data(), file.size(), &image, nullptr, &error)) << error;
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{90, 80, 70, 60, 50, 40, 0, 0, 0}));

    // 8-bit without any palette before the pixels: an even grey ramp.
    f.bits = 8;
    f.coloursUsed = 0;
    // With no extra bytes the pixels begin right after the headers, leaving no room for a palette.
    // Each index then serves as its own grey level, and the fourth byte is row padding.
    file = MakeBmp(f, {}, {0, 128, 255, 0});
    ASSERT_TRUE(DecodeBmp(file.data(), file.size(), &image, nullptr, &error)) << error;
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{0, 0, 0, 128, 128, 128, 255, 255, 255}));
}

TEST(BmpDecode, ThirtyTwoBitsHonourChannelMasks) {
    BmpFields f;
    f.width = 1;
    f.height = 1;
    f.bits = 32;
    f.compression = 3;
    std::vector<uint8_t> masks;
    chart_test::Put32(masks, 0x000000FF);  // red in the low byte
    chart_test::Put32(masks, 0x0000FF00);
    chart_test::Put32(masks, 0x00FF0000);
    Raster image;
    std::string error;
    // Read little-endian the pixel is 0x44332211, so the red mask picks 0x11, green 0x22 and blue
    // 0x33. The byte 0x44 lies under no mask and is dropped.
    auto file = MakeBmp(f, masks, {0x11, 0x22, 0x33, 0x44});
    ASSERT_TRUE(DecodeBmp(file.data(), file.size(), &image, nullptr, &error)) << error;
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{0x11, 0x22, 0x33}));

    // Plain 32 bits: blue, green, red, unused.
    f.compression = 0;
    file = MakeBmp(f, {}, {0x11, 0x22, 0x33, 0x44});
    ASSERT_TRUE(DecodeBmp(file.data(), file.size(), &image, nullptr, &error)) << error;
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{0x33, 0x22, 0x11}));
}

// Malformed files: each is refused with a message naming the problem, and the output image
// keeps its sentinel content.
struct MalformedCase {
    const char* name;
    std::vector<uint8_t> file;
    // A fragment that must occur somewhere in the decoder's message, so rewording a message there
    // can break a case here.
    const char* message;
};

// The default fields describe 3 x 2 pixels at 24 bits: rows of 9 bytes padded to 12, hence 24
// pixel bytes and a file of 78.
std::vector<uint8_t> Valid() {
    return MakeBmp(BmpFields{}, {}, std::vector<uint8_t>(24, 7));
}

std::vector<uint8_t> With(BmpFields f, std::vector<uint8_t> extra = {},
                          std::vector<uint8_t> pixels = std::vector<uint8_t>(24, 7)) {
    return MakeBmp(f, extra, pixels);
}

// Meant for lengths below the file's size; a larger length would append zeros instead of cutting.
std::vector<uint8_t> Prefix(std::vector<uint8_t> file, size_t length) {
    file.resize(length);
    return file;
}

std::vector<MalformedCase> MalformedCases() {
    std::vector<MalformedCase> cases;
    BmpFields f;
    auto add = [&](const char* name, std::vector<uint8_t> file, const char* message) {
        cases.push_back({name, std::move(file), message});
    };
    add("empty", {}, "too short");
    add("file header only", Prefix(Valid(), 20), "too short");
    auto noMark = Valid();
    noMark[0] = 'X';
    add("no BM mark", noMark, "not a bitmap");
    // The reset before a case keeps earlier changes from leaking in, so that a refusal can be
    // traced to the fields set just below it.
    f = {};
    f.headerSize = 12;
    add("core header", With(f), "info header size");
    f = {};
    f.headerSize = 0xFFFFFFF0u;
    // A header this large is declared but not padded out by MakeBmp, so the file stays at 54
    // bytes.
    add("huge header size", With(f, {}, {}), "info header size");
    f = {};
    f.headerSize = 124;
    // The declared header would end at byte 138, beyond the 100 bytes kept.
    add("long header cut short", Prefix(With(f), 100), "cut short");
    f = {};
    f.width = 0;
    add("zero width", With(f), "out of range");
    f = {};
    f.width = -3;
    add("negative width", With(f), "out of range");
    f = {};
    f.height = 0;
    add("zero height", With(f), "out of range");
    f = {};
    // This value has no positive counterpart in 32 bits, so taking the absolute height in int32_t
    // would overflow.
    f.height = INT32_MIN;
    add("height -2^31", With(f), "out of range");
    f = {};
    // Each side is under kMaxSide, but the product of 1.6 billion exceeds the cap of 67108864
    // pixels.
    f.width = 40000;
    f.height = 40000;
    add("more pixels than the cap", With(f), "out of range");
    f = {};
    f.planes = 2;
    add("two planes", With(f), "plane count");
    f = {};
    f.bits = 2;
    add("2 bits", With(f), "bit depth");
    f = {};
    f.bits = 16;
    f.compression = 3;
    // The bytes spell 0x0F00, 0x00F0 and 0x000F. Each mask is contiguous, so the refusal concerns
    // this 16-bit layout and not a broken mask.
    add("16 bits, 4-4-4 masks", With(f, {0, 0x0F, 0, 0, 0xF0, 0, 0, 0, 0x0F, 0, 0, 0}), "masks");
    f = {};
    f.bits = 0;
    add("0 bits", With(f), "bit depth");
    f = {};
    f.compression = 1;
    f.bits = 8;
    add("run-length compressed", With(f), "compressed");
    f = {};
    f.compression = 3;
    add("bit fields on 24 bits", With(f), "compressed");
    f = {};
    f.bits = 32;
    f.compression = 3;
    // Three masks occupy bytes 54 to 65; a file of 58 bytes holds only the first.
    add("masks cut short", Prefix(With(f), 58), "masks cut short");
    // No reset here: the 32 bits and compression 3 of the previous case are still needed. The
    // header ends at byte 58, the masks at 66, and the file at 60.
    f.headerSize = 44;  // the masks run past its end
    add("masks past a 44-byte header cut short", Prefix(With(f), 60), "masks cut short");
    f = {};
    f.bits = 32;
    f.compression = 3;
    add("zero mask", With(f, std::vector<uint8_t>(12, 0)), "mask");
    f = {};
    f.bits = 32;
    f.compression = 3;
    // The first mask reads as 0xFF00F00F, whose set bits have gaps between them.
    add("split mask", With(f, {0x0F, 0xF0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF}), "mask");
    f = {};
    f.bits = 8;
    f.coloursUsed = 257;
    add("palette larger than the depth allows", With(f), "palette");
    f = {};
    f.offBits = 20;
    add("pixel offset inside the headers", With(f), "offset");
    f = {};
    f.offBits = 0x7FFFFFFF;
    add("pixel offset past the end", With(f, {}, {}), "offset");
    f = {};
    add("last row missing", With(f, {}, std::vector<uint8_t>(12, 7)), "cut short");
    f = {};
    // One byte short of 24: the padding of the last stored row counts as required data, although
    // it carries no pixel.
    add("last padding byte missing", With(f, {}, std::vector<uint8_t>(23, 7)), "cut short");
    f = {};
    f.height = -2;
    add("top-down, rows missing", With(f, {}, std::vector<uint8_t>(8, 7)), "cut short");
    return cases;
}

TEST(BmpDecode, RefusesMalformedFilesWithAMessage) {
    for (const MalformedCase& c : MalformedCases()) {
        SCOPED_TRACE(c.name);
        Raster image(1, 1, 3);
        image.pixels = {9, 9, 9};
        BmpInfo info;
        // An impossible width as sentinel: `info`, like `image`, must keep its content when a file
        // is refused.
        info.width = -5;
        std::string error;
        EXPECT_FALSE(DecodeBmp(c.file.data(), c.file.size(), &image, &info, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << "message: " << error;
        EXPECT_EQ(image.pixels, (std::vector<uint8_t>{9, 9, 9}));
        EXPECT_EQ(info.width, -5);
    }
}

TEST(BmpDecode, AcceptsTheValidBaseOfTheMalformedTable) {
    // Proves that each malformed case fails for its own mutation, not for the base file.
    const auto file = Valid();
    Raster image;
    std::string error;
    EXPECT_TRUE(DecodeBmp(file.data(), file.size(), &image, nullptr, &error)) << error;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
}

TEST(BmpDecode, EveryTruncationOfAChartIsRefusedOrDecodedWithinBounds) {
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(EncodeBmp(chart::MakeGreyChart(7, 5), 8, 100, &file, &error));
    // The full file is 1118 bytes: 1078 before the pixels and five rows of 8. Every shorter length
    // lacks at least the last padding byte, so refusal is expected throughout, including for the
    // empty buffer at length 0.
    for (size_t length = 0; length < file.size(); ++length) {
        // Copying the prefix, instead of passing a smaller size with the full buffer, makes a read
        // past the cut leave the vector's data, where a memory checker can notice it.
        std::vector<uint8_t> cut(file.begin(), file.begin() + length);  // exact-size buffer
        Raster image;
        EXPECT_FALSE(DecodeBmp(cut.data(), cut.size(), &image, nullptr, &error)) << length;
    }
}

}  // namespace
