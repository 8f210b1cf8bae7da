/*
 * Builds image files by hand, byte by byte, each with something a bitmap filter has to refuse, and
 * gathers them in HostileFiles with the exact code of the refusal. The bitmaps go through File,
 * which writes whatever header it is told and does not check it against the pixels, so a caller
 * can declare a huge page over a few bytes and patch single fields afterwards. The TIFF, JPEG and
 * PNG files are put together with the append helpers instead. MalformedFiles in
 * malformed_bitmaps.cpp moves these rows to the end of its own table.
 */
#include "tests/support/hostile_bitmaps.h"

#include <string>

namespace hostile_bitmaps {

using malformed_bitmaps::Put16;
using malformed_bitmaps::Put32;

namespace {

void Append(Bytes& b, std::initializer_list<uint8_t> bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
}

// High byte first, as PNG stores its numbers: 3000 becomes 00 00 0B B8. The bitmap fields use
// Put32, which is low byte first.
void AppendBe32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(v >> shift));
}

// The CRC of PNG chunks (ISO 3309), bit by bit: a few dozen bytes need no table.
uint32_t Crc32(const uint8_t* bytes, size_t count) {
    // The all-ones start and the inversion at the end both belong to PNG's CRC; without either, a
    // decoder would find the chunk damaged.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

void AppendPngChunk(Bytes& b, const char type[4], const Bytes& data) {
    // The length counts the data alone, not the type or the CRC: 13 for IHDR, 0 for IEND.
    AppendBe32(b, static_cast<uint32_t>(data.size()));
    // An index, not a pointer, because the inserts below may move the buffer. The CRC covers the
    // type and the data but not the length before them.
    const size_t typeAt = b.size();
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    AppendBe32(b, Crc32(b.data() + typeAt, 4 + data.size()));
}

}  // namespace

Bytes File(int32_t width, int32_t height, int bits, uint32_t compression, uint32_t paletteEntries,
           const Bytes& pixels) {
    // The pixels follow the palette directly: at 62 with 2 entries, at 1078 with 256, at 54 with
    // none.
    const uint32_t offBits = 54 + 4 * paletteEntries;
    Bytes b(54);
    b[0] = 'B';
    b[1] = 'M';
    // The file size comes from the bytes really given, not from width x height, so it stays true
    // even when the dimensions are not.
    Put32(b, 2, offBits + static_cast<uint32_t>(pixels.size()));
    Put32(b, 10, offBits);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(width));
    Put32(b, 22, static_cast<uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<uint32_t>(bits));
    Put32(b, 30, compression);
    Put32(b, 34, static_cast<uint32_t>(pixels.size()));
    Put32(b, 38, 3780);
    Put32(b, 42, 3780);
    Put32(b, 46, paletteEntries);
    for (uint32_t i = 0; i < paletteEntries; ++i) {
        // An even ramp from 0 to 255: two entries give 0 and 255. A single entry is set to 0
        // apart, as the division would be by zero.
        const uint8_t level =
            static_cast<uint8_t>(paletteEntries == 1 ? 0 : i * 255 / (paletteEntries - 1));
        Append(b, {level, level, level, 0});
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

Bytes OneBitRunLengthSkipping(uint32_t compression) {
    // 64 x 64: two pixels of a run, a delta of (40, 30), an end of line, an end of bitmap.
    const Bytes codes = {2, 1, 0, 2, 40, 30, 0, 0, 0, 1};
    // The run ends at x = 2 and the delta moves to (42, 30), so the pixels jumped over get no
    // value. Both run-length encodings are defined for other depths than 1 bit.
    return File(64, 64, 1, compression, 2, codes);
}

Bytes RunLengthBomb() {
    const Bytes codes = {0, 1};  // end of bitmap at once: every pixel skipped
    // 54 header bytes and 2 code bytes make 56, so the file is padded to 64 and its size field
    // rewritten to match. Unpacked, the page would take 4096 bytes a row, about 134 MB.
    Bytes b = File(32767, 32767, 1, 1, 0, codes);
    b.resize(64, 0);  // 64 bytes in all
    Put32(b, 2, 64);
    return b;
}

Bytes SmallTiff() {
    // "II*\0", the directory at 8: width 3000, length 2000, 8 bits, no compression, grey,
    // one strip of 8 bytes at 122.
    Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // In ascending order of tag, as TIFF requires of a directory.
    const struct {
        uint16_t tag, type;
        uint32_t count, value;
    } entries[] = {{256, 3, 1, 3000}, {257, 3, 1, 2000}, {258, 3, 1, 8},    {259, 3, 1, 1},
                   {262, 3, 1, 1},    {273, 4, 1, 122},  {278, 3, 1, 2000}, {279, 4, 1, 8}};
    const uint16_t count = sizeof(entries) / sizeof(entries[0]);
    b.push_back(static_cast<uint8_t>(count));
    b.push_back(0);
    for (const auto& e : entries) {
        Bytes field(12, 0);
        Put16(field, 0, e.tag);
        Put16(field, 2, e.type);
        Put32(field, 4, e.count);
        // Written as 32 bits even for the 16-bit type 3: in little-endian order the short value
        // comes first in the field, so 3000 is B8 0B 00 00.
        Put32(field, 8, e.value);
        b.insert(b.end(), field.begin(), field.end());
    }
    Append(b, {0, 0, 0, 0});  // no next directory
    // The directory ends at 8 + 2 + 8 x 12 + 4 = 110; the padding brings the strip to 122, where
    // tag 273 says it is.
    b.resize(122, 0);
    Append(b, {1, 2, 3, 4, 5, 6, 7, 8});
    return b;
}

Bytes SmallJpeg() {
    Bytes b = {0xFF, 0xD8};                                                            // SOI
    Append(b, {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});  // APP0
    // SOF0: 8-bit samples, 2000 lines of 3000, one component.
    Append(b, {0xFF, 0xC0, 0, 11, 8, 0x07, 0xD0, 0x0B, 0xB8, 1, 1, 0x11, 0});
    // The end marker follows the frame header at once: there are no tables and no scan.
    Append(b, {0xFF, 0xD9});  // EOI
    return b;
}

Bytes SmallPng() {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    AppendBe32(header, 3000);         // width
    AppendBe32(header, 2000);         // height
    Append(header, {8, 0, 0, 0, 0});  // 8-bit grey, deflate, adaptive filter, no interlace
    // Both chunks carry a correct CRC, but no IDAT chunk lies between them, so there is no image
    // data.
    AppendPngChunk(b, "IHDR", header);
    AppendPngChunk(b, "IEND", {});
    return b;
}

Bytes GreyHeaderOnly(int32_t width, int32_t height) {
    Bytes b = File(width, height, 8, 0, 256, {});
    Put32(b, 34, 0);  // biSizeImage: worked out from the header
    return b;
}

Bytes ColourOneRowOf4000() {
    // 12000 bytes is already a multiple of four, so the row needs no padding; the header calls for
    // 4000 such rows, 48,000,000 bytes.
    Bytes row(4000 * 3);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<uint8_t>(i * 7);
    return File(4000, 4000, 24, 0, 0, row);
}

// AllowedOutcome compares the last field with the filter's answer, so a refusal with another code
// fails the row. 46340 is the largest side whose square still fits in a signed 32-bit integer.
std::vector<malformed_bitmaps::Named> HostileFiles() {
    std::vector<malformed_bitmaps::Named> rows = {
        {"hostile_rle8_1bit_skipping", OneBitRunLengthSkipping(1), "error", kInvalidPixelFormat},
        {"hostile_rle4_1bit_skipping", OneBitRunLengthSkipping(2), "error", kInvalidPixelFormat},
        {"hostile_rle_bomb_32767", RunLengthBomb(), "error", kInvalidPixelFormat},
        {"hostile_tiff", SmallTiff(), "error", kInvalidData},
        {"hostile_jpeg", SmallJpeg(), "error", kInvalidData},
        {"hostile_png", SmallPng(), "error", kInvalidData},
        {"hostile_grey_46340_in_1078", GreyHeaderOnly(46340, 46340), "error", kInvalidData},
        {"hostile_grey_10000_in_1078", GreyHeaderOnly(10000, 10000), "error", kInvalidData},
        {"hostile_colour_4000_one_row", ColourOneRowOf4000(), "error", kInvalidData},
        // 2^35 pixels: past the page cap, whatever the data.
        {"hostile_page_cap_1bit", File(1048576, 32768, 1, 0, 2, Bytes(64, 0x55)), "error",
         kInvalidData},
    };
    return rows;
}

}  // namespace hostile_bitmaps
