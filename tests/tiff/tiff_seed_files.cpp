/*
 * Builds a named list of small TIFF files in memory. Small encoders turn raw strips into valid
 * LZW, zlib or PackBits data without really compressing them; one helper makes an 8 x 6 page from
 * them, and another passes the pages to TestTiff to be laid out. The last few files are patched
 * after the build, using the directory offsets TestTiff remembers from it, so each patch has to
 * follow the Build of the same object. Two of these end up with pointers that lead back to an
 * earlier directory.
 */
#include "tests/tiff/tiff_seed_files.h"

#include <cstdint>

#include "tests/tiff/tiff_test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An LZW stream of literal codes only: clear, one 9-bit code per byte, end. The decoder's
// table grows with every code, so that past 252 bytes the width would change: kept shorter.
Bytes LiteralLzw(const Bytes& bytes) {
    // Codes are packed from the high bit down. No input at all gives 256 and 257, 18 bits, written
    // as 0x80 0x40 0x40. The strips made here have at most 72 bytes, well below the limit.
    Bytes out;
    uint32_t bits = 0, count = 0;
    auto put = [&](uint32_t code) {
        // At most 7 bits wait from the call before, so 16 are in use at once; older bits shifted
        // out at the top were already written.
        bits = bits << 9 | code;
        count += 9;
        while (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    };
    put(256);
    for (uint8_t b : bytes)
        put(b);
    put(257);
    // The leftover bits move to the top of a last byte, with zeros below them.
    if (count)
        out.push_back(static_cast<uint8_t>(bits << (8 - count)));
    return out;
}

// A zlib stream of one stored block (no compression), which every inflater reads.
Bytes StoredDeflate(const Bytes& bytes) {
    // The stored block's length field has 16 bits, so the input must stay below 65536 bytes; the
    // largest strip here has 144.
    const size_t n = bytes.size();
    Bytes out(7 + n + 4);
    // Two bytes of zlib header, one that marks a final stored block, then the length and its
    // complement, low byte first: 24 bytes give 18 00 E7 FF.
    const uint8_t head[7] = {0x78,
                             0x01,
                             0x01,
                             static_cast<uint8_t>(n),
                             static_cast<uint8_t>(n >> 8),
                             static_cast<uint8_t>(~n),
                             static_cast<uint8_t>(~n >> 8)};
    // The Adler-32 checksum of the uncompressed bytes, which goes last and, unlike the length,
    // high byte first.
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < n; ++i) {
        out[7 + i] = bytes[i];
        a = (a + bytes[i]) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t i = 0; i < 7; ++i)
        out[i] = head[i];
    const uint32_t adler = b << 16 | a;
    for (int k = 0; k < 4; ++k)
        out[7 + n + k] = static_cast<uint8_t>(adler >> (24 - 8 * k));
    return out;
}

Bytes LiteralPackBits(const Bytes& rows, size_t rowBytes) {
    Bytes out;
    for (size_t at = 0; at < rows.size(); at += rowBytes) {
        // A header of n means n + 1 literal bytes follow, so a row of 8 gets 7. Rows must have 1
        // to 128 bytes, as larger headers mean something else.
        out.push_back(static_cast<uint8_t>(rowBytes - 1));
        out.insert(out.end(), rows.begin() + at, rows.begin() + at + rowBytes);
    }
    return out;
}

TestTiffPage Page(uint32_t samples, uint32_t photometric, uint32_t compression,
                  uint32_t predictor = 1, uint32_t bits = 8) {
    TestTiffPage page;
    page.bits = bits;
    page.width = 8;
    page.height = 6;
    page.samples = samples;
    page.photometric = photometric;
    page.compression = compression;
    page.predictor = predictor;
    page.rowsPerStrip = 3;
    // With 8 pixels across, a row fills whole bytes at any bit depth.
    const size_t rowBytes = 8 * samples * bits / 8;
    page.strips = TestTiffStrips(TestTiffRows(rowBytes, 6, samples), rowBytes, 3);
    for (Bytes& strip : page.strips) {
        if (compression == 5)
            strip = LiteralLzw(strip);  // as differenced bytes with a predictor: still valid
        else if (compression == 32773)
            strip = LiteralPackBits(strip, rowBytes);
        else if (compression == 8 || compression == 32946)
            strip = StoredDeflate(strip);
    }
    // Declares the fourth sample as unassociated alpha, since RGB accounts for only three.
    if (samples == 4)
        page.extra.push_back({338, kTiffShort, {2}, {}});
    return page;
}

Bytes File(std::vector<TestTiffPage> pages, bool big = false) {
    TestTiff tiff(big);
    for (const TestTiffPage& page : pages)
        tiff.Add(page);
    return tiff.Build();
}

}  // namespace

std::vector<std::pair<std::string, std::vector<unsigned char>>> TiffSeedFiles() {
    std::vector<std::pair<std::string, Bytes>> out;
    out.push_back({"grey_none", File({Page(1, 1, 1)})});
    out.push_back({"grey_min_is_white_big_endian", File({Page(1, 0, 1)}, true)});
    out.push_back({"grey_lzw", File({Page(1, 1, 5)})});
    out.push_back({"rgb_lzw_predictor", File({Page(3, 2, 5, 2)})});
    out.push_back({"rgba_packbits", File({Page(4, 2, 32773)}, true)});
    out.push_back({"grey_deflate_predictor", File({Page(1, 1, 8, 2)})});
    out.push_back({"rgb16_deflate_big_endian", File({Page(3, 2, 32946, 2, 16)}, true)});
    out.push_back({"grey16_min_is_white", File({Page(1, 0, 1, 1, 16)})});
    TestTiffPage palette = Page(1, 3, 1);
    // Three runs of 256 values, one for each colour. The largest, 767 * 85 = 65195, still fits the
    // 16-bit type.
    std::vector<uint32_t> map(768);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<uint32_t>(i * 85);
    palette.extra.push_back({320, kTiffShort, map, {}});
    out.push_back({"palette8", File({palette})});
    TestTiffPage bilevel = Page(1, 1, 1);
    // The strips are replaced along with the depth: at one bit a row of 8 pixels is one byte, so
    // three rows make 3 bytes.
    bilevel.bits = 1;
    bilevel.strips = {Bytes(3, 0x5A), Bytes(3, 0xA5)};
    out.push_back({"three_pages", File({Page(3, 2, 5), bilevel, Page(1, 1, 32773)})});
    {
        TestTiff tiff;
        TestTiffPage withText = Page(1, 1, 1);
        withText.extra.push_back({305, 2, {}, Bytes{'s', 'c', 'a', 'n', 'n', 'e', 'r', 0}});
        // A zero holds the place, because the sub-directory's offset is known only after the
        // build.
        withText.extra.push_back({34665, kTiffLong, {0}, {}});
        tiff.Add(withText);
        Bytes file = tiff.Build();
        // An EXIF directory of one entry after the page, the page's pointer set to it.
        const size_t at = file.size();
        // Entry count, one 12-byte entry, and a next pointer left at zero. The zeros also end the
        // text "202" written below, whose count of 4 includes the terminator and so fits in the
        // entry itself.
        Bytes sub(2 + 12 + 4, 0);
        file.insert(file.end(), sub.begin(), sub.end());
        tiff.Put16(file, at, 1);
        tiff.Put16(file, at + 2, 36867);
        tiff.Put16(file, at + 4, 2);
        tiff.Put32(file, at + 6, 4);
        file[at + 10] = '2';
        file[at + 11] = '0';
        file[at + 12] = '2';
        // The value field starts 8 bytes into an entry, after tag, type and count.
        tiff.Put32(file, tiff.EntryAt(file, 0, 34665) + 8, static_cast<uint32_t>(at));
        // The list takes a copy, so the next patch leaves this file as it is.
        out.push_back({"grey_exif", file});
        // The same, its EXIF pointer back at the page itself.
        tiff.Put32(file, tiff.EntryAt(file, 0, 34665) + 8,
                   static_cast<uint32_t>(tiff.DirectoryAt(0)));
        out.push_back({"grey_exif_loop", file});
    }
    {
        TestTiff tiff;
        tiff.Add(Page(1, 1, 1));
        tiff.Add(Page(1, 1, 5));
        Bytes file = tiff.Build();
        // The second page's next pointer, zero until now, leads to the first, so following the
        // chain gives 0, 1, 0, 1 without end.
        tiff.Put32(file, tiff.NextPointerAt(file, 1), static_cast<uint32_t>(tiff.DirectoryAt(0)));
        out.push_back({"chain_loop", file});
    }
    return out;
}
