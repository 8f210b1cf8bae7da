// Hostile and malformed PNG files, each refused by its own named check before the destination
// is touched: nothing written, nothing left allocated (the sanitizer build sees leaks).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <zlib.h>

#include "engine/png/png_page.h"
#include "tests/png/png_test_files.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

using png_test::Bytes;
using png_test::Chunk;
using png_test::Deflated;
using png_test::File;
using png_test::Ihdr;

// Shared by the malformed files. The grey 2- and 4-bit pages are valid PNG that the engine does
// not adjust, and they expect a code of their own.
const HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// One row of the table. `name` becomes part of the gtest name, so it must be unique and keep to
// letters, digits and underscores. `check` is compared with the answer's text word for word, so
// rewording a check in the engine means changing it here too.
struct HostilePng {
    const char* name;
    Bytes file;
    const char* check;
    HRESULT code;
};
// gtest finds this by overload and prints the name in its messages instead of dumping the file's
// bytes.
void PrintTo(const HostilePng& c, std::ostream* out) {
    *out << c.name;
}

// Rows that fit a 16 x 8 RGB header: 16 * 3 = 48 sample bytes and a filter byte make 49 a row, 392
// in all. The filter bytes therefore sit at 0, 49, 98 and so on up to 343.
Bytes Rgb16x8Rows(uint8_t filter = 0) {
    Bytes raw = png_test::PatternRows(8, 48, 3);
    for (size_t r = 0; r < 8; ++r)
        raw[r * 49] = filter;
    return raw;
}

// `before` goes between IHDR and IDAT, the place where PLTE and bKGD belong.
Bytes WithIdat(const Bytes& ihdr, const Bytes& data, std::vector<Bytes> before = {}) {
    std::vector<Bytes> chunks = {ihdr};
    chunks.insert(chunks.end(), before.begin(), before.end());
    chunks.push_back(Chunk("IDAT", data));
    chunks.push_back(Chunk("IEND", {}));
    return File(chunks);
}

// A zlib stream of `raw` flushed but never finished: no final block, no checksum.
Bytes NeverEnding(const Bytes& raw) {
    // deflateInit reads the allocator fields, and zeroes there select zlib's default ones.
    z_stream z = {};
    deflateInit(&z, 6);
    // The 1024 spare bytes let the single deflate call below put out everything at once, even if
    // the rows do not shrink.
    Bytes out(raw.size() + 1024);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // A sync flush pushes out all pending input up to a byte border, so every row can be inflated
    // and just the end of the stream is absent.
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// The 16 zero bytes leave room for a CRC, so the file does hold a complete chunk frame and it is
// the stated length that has to be refused.
Bytes ChunkWithLength(uint32_t length, const char* type) {
    Bytes chunk;
    png_test::Put32(chunk, length);
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), 16, 0);
    return chunk;
}

std::vector<HostilePng> HostileFiles() {
    const Bytes rgb = Ihdr(16, 8, 8, 2);
    const Bytes rows = Deflated(Rgb16x8Rows());
    // The sound file that several cases below copy and then spoil in one place, so that a single
    // check has cause to refuse it.
    const Bytes good = WithIdat(rgb, rows);
    std::vector<HostilePng> cases;
    Bytes noSignature = good;
    noSignature[1] = 'Q';
    cases.push_back({"no_signature", noSignature, "no PNG signature", kInvalidData});
    // IHDR's 13 data bytes start at 16, after the 8-byte signature, the length and the type. They
    // are wrapped again unchanged with a CRC that is off by one.
    cases.push_back({"header_crc",
                     File({Chunk("IHDR", Bytes(good.begin() + 16, good.begin() + 29), 1),
                           Chunk("IDAT", rows), Chunk("IEND", {})}),
                     "chunk CRC does not match", kInvalidData});
    // Adding 0x100 leaves the CRC's lowest byte right, so comparing that byte alone would not
    // notice.
    cases.push_back({"idat_crc", File({rgb, Chunk("IDAT", rows, 0x100), Chunk("IEND", {})}),
                     "chunk CRC does not match", kInvalidData});
    cases.push_back({"iend_crc", File({rgb, Chunk("IDAT", rows), Chunk("IEND", {}, 7)}),
                     "chunk CRC does not match", kInvalidData});
    {
        // The 20 bytes cut are the 12 of IEND, IDAT's 4-byte CRC and the last 4 bytes of its data.
        Bytes cut = good;
        cut.resize(cut.size() - 20);  // IDAT's data runs past the end
        cases.push_back(
            {"length_past_end", cut, "chunk runs past the end of the file", kInvalidData});
    }
    {
        Bytes file = File({rgb});
        // This length and 0x7FFFFFFF below are the two sides of PNG's limit. The first is refused
        // for its value, the second is an allowed value that the file is too short for.
        const Bytes huge = ChunkWithLength(0x80000000u, "IDAT");
        file.insert(file.end(), huge.begin(), huge.end());
        cases.push_back({"length_over_2_31", file, "chunk length over 2^31 - 1", kInvalidData});
        Bytes file2 = File({rgb});
        const Bytes most = ChunkWithLength(0x7FFFFFFFu, "IDAT");
        file2.insert(file2.end(), most.begin(), most.end());
        cases.push_back({"length_2_31_less_1_past_end", file2,
                         "chunk runs past the end of the file", kInvalidData});
    }
    cases.push_back({"stream_never_ends", WithIdat(rgb, NeverEnding(Rgb16x8Rows())),
                     "compressed stream does not end", kInvalidData});
    {
        // The same rows a thousand times over: 384 KiB behind a header that declares 392 bytes.
        Bytes bomb;
        // Each copy brings its own valid filter bytes, so nothing but the amount of data is wrong.
        for (int i = 0; i < 1000; ++i) {
            const Bytes raw = Rgb16x8Rows();
            bomb.insert(bomb.end(), raw.begin(), raw.end());
        }
        cases.push_back({"thousandfold_bomb", WithIdat(rgb, Deflated(bomb, 9)),
                         "image data beyond what IHDR declares", kInvalidData});
    }
    {
        Bytes shortRows = Rgb16x8Rows();
        // Dropping the last row leaves 343 of 392 bytes in a stream that still ends properly.
        shortRows.resize(shortRows.size() - 49);
        cases.push_back({"rows_missing", WithIdat(rgb, Deflated(shortRows)),
                         "image data shorter than IHDR declares", kInvalidData});
        Bytes after = Deflated(Rgb16x8Rows());
        // The three bytes follow the stream's checksum but lie inside IDAT, whose CRC covers them.
        after.insert(after.end(), {1, 2, 3});
        cases.push_back({"data_after_stream", WithIdat(rgb, after),
                         "data after the compressed stream's end", kInvalidData});
        Bytes corrupt = Deflated(Rgb16x8Rows());
        // The low four bits name the method, and 9 is not deflate's 8. WithIdat computes the CRC
        // after this change, so the chunk itself passes and the fault is left to the inflater.
        corrupt[0] = 0x79;  // no deflate method
        cases.push_back({"stream_header_corrupt", WithIdat(rgb, corrupt),
                         "compressed stream corrupt", kInvalidData});
    }
    cases.push_back({"filter_byte_5", WithIdat(rgb, Deflated(Rgb16x8Rows(5))),
                     "filter type above 4", kInvalidData});
    {
        Bytes palette(4 * 3, 0x40);
        Bytes indices;
        for (int r = 0; r < 4; ++r) {
            indices.push_back(0);
            // Four entries allow indices 0 to 3. The one bad index, 4, is the very last pixel, so
            // a scan that stops early would miss it.
            for (int x = 0; x < 8; ++x)
                indices.push_back(static_cast<uint8_t>(r == 3 && x == 7 ? 4 : x % 4));
        }
        cases.push_back({"palette_index_past_palette",
                         WithIdat(Ihdr(8, 4, 8, 3), Deflated(indices), {Chunk("PLTE", palette)}),
                         "palette index past the palette", kInvalidData});
        // 0x1B is 00 01 10 11 in binary, leftmost pixel in the high bits. The leading 0 is the
        // filter byte, and index 3 is the one past the palette.
        Bytes packed = {0, 0x1B, 0x1B};  // 2-bit indices 0 1 2 3 0 1 2 3 with 3 entries
        cases.push_back(
            {"palette_2bit_index_past_palette",
             WithIdat(Ihdr(8, 1, 2, 3), Deflated(packed), {Chunk("PLTE", Bytes(3 * 3, 0x10))}),
             "palette index past the palette", kInvalidData});
    }
    cases.push_back({"ihdr_2_31_by_1", WithIdat(Ihdr(0x80000000u, 1, 8, 0), rows),
                     "IHDR width or height 0 or over 2^31 - 1", kInvalidData});
    cases.push_back({"ihdr_width_0", WithIdat(Ihdr(0, 1, 8, 0), rows),
                     "IHDR width or height 0 or over 2^31 - 1", kInvalidData});
    // This width is the greatest PNG allows, so it passes the range check and has to meet the page
    // cap.
    cases.push_back({"ihdr_over_cap", WithIdat(Ihdr(0x7FFFFFFFu, 1, 8, 0), rows),
                     "IHDR declares more pixels than the page cap", kInvalidData});
    // These dimensions need 16384 * (16384 * 3 + 1) = 805,322,752 bytes of rows, far beyond what
    // deflate's limit of roughly 1032 to 1 could draw from a few hundred bytes.
    cases.push_back({"ihdr_claims_far_more_than_its_data", WithIdat(Ihdr(16384, 16384, 8, 2), rows),
                     "image data too short for the rows IHDR declares", kInvalidData});
    cases.push_back({"rgb_4bit", WithIdat(Ihdr(16, 8, 4, 2), rows),
                     "IHDR bit depth not allowed for its colour type", kInvalidData});
    cases.push_back({"colour_type_5", WithIdat(Ihdr(16, 8, 8, 5), rows),
                     "IHDR colour type not defined", kInvalidData});
    // A capital first letter marks a chunk as critical, so it may not be skipped the way prvT is.
    cases.push_back({"unknown_critical", WithIdat(rgb, rows, {Chunk("QUIT", {1})}),
                     "unknown critical chunk", kInvalidData});
    cases.push_back({"palette_without_plte", WithIdat(Ihdr(8, 4, 8, 3), rows),
                     "palette page without PLTE before its image data", kInvalidData});
    cases.push_back({"no_iend", File({rgb, Chunk("IDAT", rows)}), "no IEND", kInvalidData});
    {
        Bytes trailing = good;
        trailing.push_back(0);
        cases.push_back({"bytes_after_iend", trailing, "bytes after IEND", kInvalidData});
    }
    // Both pieces have right CRCs and join to the whole stream, so the tEXt between them is the
    // sole fault.
    cases.push_back({"idat_not_consecutive",
                     File({rgb, Chunk("IDAT", Bytes(rows.begin(), rows.begin() + 10)),
                           Chunk("tEXt", {'a', 0, 'b'}),
                           Chunk("IDAT", Bytes(rows.begin() + 10, rows.end())), Chunk("IEND", {})}),
                     "IDAT chunks not consecutive", kInvalidData});
    // 16 pixels of 2 bits fill 4 bytes a row; the 4-bit case below needs 8.
    cases.push_back({"grey_2bit",
                     WithIdat(Ihdr(16, 8, 2, 0), Deflated(png_test::PatternRows(8, 4, 1))),
                     "grey 2- and 4-bit pages are not adjusted",
                     HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT)});
    cases.push_back({"grey_4bit",
                     WithIdat(Ihdr(16, 8, 4, 0), Deflated(png_test::PatternRows(8, 8, 1))),
                     "grey 2- and 4-bit pages are not adjusted",
                     HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT)});
    // Two bytes would suit a grey page; RGB needs six.
    cases.push_back({"bkgd_wrong_length", WithIdat(rgb, rows, {Chunk("bKGD", {0, 1})}),
                     "bKGD length not its colour type's", kInvalidData});
    return cases;
}

class PngHostileFile : public testing::TestWithParam<HostilePng> {};

TEST_P(PngHostileFile, IsRefusedByItsCheckWithNothingWritten) {
    const HostilePng& c = GetParam();
    ComPtr<IStream> destination = EmptyStream();
    const PageAnswer answer =
        AdjustPngPage(c.file.data(), c.file.size(), destination.get(), Adjustment(150, 300));
    ASSERT_TRUE(answer.IsRefused()) << c.name << ": outcome " << static_cast<int>(answer.outcome)
                                    << ", code " << test_printers::HResultText(answer.code);
    // Many cases share one code, so the check's text is what proves that a file was refused for
    // its own fault and not for another.
    EXPECT_STREQ(answer.check, c.check) << c.name;
    EXPECT_HR_EQ(answer.code, c.code);
    EXPECT_EQ(StreamSize(destination.get()), 0u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, PngHostileFile, testing::ValuesIn(HostileFiles()),
                         [](const testing::TestParamInfo<HostilePng>& info) {
                             return std::string(info.param.name);
                         });

// The page itself is valid, so the crop is the cause, and E_INVALIDARG sets a bad argument apart
// from bad file data.
TEST(PngHostileCrop, ACropIsRefused) {
    png_test::PageRecipe recipe;
    const Bytes file = png_test::Page(recipe);
    ComPtr<IStream> destination = EmptyStream();
    const PageAnswer answer = AdjustPngPage(file.data(), file.size(), destination.get(),
                                            Adjustment(100, 100, Crop{0, 0, 4, 4}));
    EXPECT_TRUE(answer.IsRefused());
    EXPECT_HR_EQ(answer.code, E_INVALIDARG);
    EXPECT_EQ(StreamSize(destination.get()), 0u);
}

TEST(PngHostileSignature, LooksLikePngReadsTheEightBytes) {
    const Bytes file = png_test::Page({});
    EXPECT_TRUE(LooksLikePng(file.data(), file.size()));
    // Eight bytes are just the signature, the shortest input that can match; with seven the answer
    // must be no.
    EXPECT_TRUE(LooksLikePng(file.data(), 8));
    EXPECT_FALSE(LooksLikePng(file.data(), 7));
    Bytes other = file;
    other[0] = 'B';
    EXPECT_FALSE(LooksLikePng(other.data(), other.size()));
}

}  // namespace
