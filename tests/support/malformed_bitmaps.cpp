/*
 * Builds small bitmap files and bare DIBs, most of them spoiled in one chosen way, as named table
 * rows with the expected outcome. Bitmap lays out a consistent file from a Shape, and a row's
 * change function then overwrites header fields or cuts bytes in place. RefusedDibs drops the file
 * header before the change, so its offsets are 14 lower, and gives each row an exact refusal code.
 * MalformedFiles works on whole files, marks them "error", "any" or "valid", and ends with the
 * hostile rows.
 */
#include "tests/support/malformed_bitmaps.h"

#include <utility>

#include "tests/support/hostile_bitmaps.h"

namespace malformed_bitmaps {

// Stores the low 16 bits of v, low byte first. Nothing is grown or checked, so at + 1 must already
// lie inside the buffer.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

namespace {

void Append32(Bytes& b, uint32_t v) {
    // The buffer grows first because Put32 only overwrites bytes that exist.
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}

// Offsets of the header fields in the file.
enum : size_t {
    kBfType = 0,
    kBfSize = 2,
    kBfOffBits = 10,
    kBiSize = 14,
    kBiWidth = 18,
    kBiHeight = 22,
    kBiPlanes = 26,
    kBiBitCount = 28,
    kBiCompression = 30,
    kBiSizeImage = 34,
    kBiXPels = 38,
    kBiYPels = 42,
    kBiClrUsed = 46,
    kBiClrImportant = 50,
    kHeaders = 54
};

}  // namespace

// The order is headers, masks, palette, pixels, and the appends below must keep it, since
// bfOffBits is computed from it beforehand. Width and height must be positive; topDown only
// changes the sign written to the header. Masks are meant for 16 or 32 bits.
Bytes Bitmap(const Shape& s) {
    // Rounds the row up to 4 bytes: 7 pixels at 24 bits are 168 bits, (168 + 31) / 32 = 6 words,
    // so 24 bytes; at 8 bits the same width takes 8.
    const uint32_t stride = ((static_cast<uint32_t>(s.width) * s.bits + 31) / 32) * 4;
    const uint32_t paletteEntries = s.bits <= 8 ? (1u << s.bits) : 0;
    const uint32_t masks = s.bitFields ? 3 : 0;
    // For 7 x 5 at 8 bits: 54 + 256 * 4 = 1078, then 5 rows of 8 bytes, a file of 1118 bytes.
    const uint32_t offBits = kHeaders + masks * 4 + paletteEntries * 4;
    const uint32_t imageBytes = stride * static_cast<uint32_t>(s.height);
    Bytes b(kHeaders);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, kBfSize, offBits + imageBytes);
    Put32(b, kBfOffBits, offBits);
    Put32(b, kBiSize, 40);
    Put32(b, kBiWidth, static_cast<uint32_t>(s.width));
    Put32(b, kBiHeight, static_cast<uint32_t>(s.topDown ? -s.height : s.height));
    Put16(b, kBiPlanes, 1);
    Put16(b, kBiBitCount, static_cast<uint32_t>(s.bits));
    Put32(b, kBiCompression, s.bitFields ? 3 : 0);
    Put32(b, kBiSizeImage, imageBytes);
    Put32(b, kBiXPels, 3780);  // 96 dpi
    Put32(b, kBiYPels, 3780);
    Put32(b, kBiClrUsed, paletteEntries);
    if (s.bitFields) {
        // 5-6-5 masks for 16 bits; otherwise one byte each for red, green and blue, with the top
        // byte unused.
        if (s.bits == 16) {
            Append32(b, 0xF800);
            Append32(b, 0x07E0);
            Append32(b, 0x001F);
        } else {
            Append32(b, 0x00FF0000);
            Append32(b, 0x0000FF00);
            Append32(b, 0x000000FF);
        }
    }
    for (uint32_t i = 0; i < paletteEntries; ++i) {
        // Spreads the entries evenly over 0 to 255: two entries give 0 and 255, sixteen give steps
        // of 17. The test for one entry avoids dividing by zero.
        const uint8_t level =
            static_cast<uint8_t>(paletteEntries == 1 ? 0 : i * 255 / (paletteEntries - 1));
        b.push_back(level);
        b.push_back(level);
        b.push_back(level);
        b.push_back(0);
    }
    // Rows are written in stored order, and the pattern runs through the padding too, so pad bytes
    // are mostly not zero. Stored row 1 starts at 11 and goes on with 48.
    for (int32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < stride; ++x)
            b.push_back(static_cast<uint8_t>((x * 37 + static_cast<uint32_t>(y) * 11) & 0xFF));
    return b;
}

Bytes DibOf(const Bytes& file) {
    constexpr size_t kFileHeaderBytes = 14;
    // Without this test a file shorter than 14 bytes would give a start iterator past its end.
    return file.size() < kFileHeaderBytes ? Bytes()
                                          : Bytes(file.begin() + kFileHeaderBytes, file.end());
}

std::vector<Named> RefusedDibs() {
    // Offsets in a DIB: the info header's fields, 14 bytes before their place in a file.
    constexpr size_t kDibWidth = kBiWidth - 14, kDibHeight = kBiHeight - 14;
    constexpr size_t kDibCompression = kBiCompression - 14, kDibClrUsed = kBiClrUsed - 14;
    constexpr uint32_t kInvalidData = 0x8007000Du, kNotAdjustable = 0x800707D0u;
    std::vector<Named> out;
    // change is a plain function pointer, so the lambdas passed in must capture nothing; the
    // constexpr offsets can still be used in them by value.
    auto add = [&](const std::string& name, Shape shape, uint32_t refusal, void (*change)(Bytes&)) {
        Bytes dib = DibOf(Bitmap(shape));
        change(dib);
        out.push_back({"dib_" + name, dib, "error", refusal});
    };
    const auto same = [](Bytes&) {};
    add("4bit", {9, 4, 4}, kNotAdjustable, same);
    add("2bit", {9, 4, 2}, kNotAdjustable, same);
    // Only the compression field changes; the pixel bytes stay as plain rows, so the refusal has
    // to come from the header.
    add("rle8", {9, 4, 8}, kNotAdjustable, [](Bytes& b) { Put32(b, kDibCompression, 1); });
    add("rle4", {9, 4, 4}, kNotAdjustable, [](Bytes& b) { Put32(b, kDibCompression, 2); });
    add("32bit_xbgr_masks", {9, 4, 32, false, true}, kNotAdjustable, [](Bytes& b) {
        // The masks start at 40, right after the info header. Writing the first and third swaps
        // red and blue, while green at 44 stays.
        Put32(b, 40, 0x000000FF);
        Put32(b, 48, 0x00FF0000);
    });
    add("core_header", {9, 4, 24}, kInvalidData, [](Bytes& b) { Put32(b, 0, 12); });
    add("info_size_zero", {9, 4, 24}, kInvalidData, [](Bytes& b) { Put32(b, 0, 0); });
    // One more than the 124 bytes of a V5 header, the nearest size above the largest known
    // revision.
    add("info_size_past_v5", {9, 4, 24}, kInvalidData, [](Bytes& b) { Put32(b, 0, 125); });
    add("info_size_huge", {9, 4, 24}, kInvalidData, [](Bytes& b) { Put32(b, 0, 0xFFFFFFF0u); });
    add("header_cut_short", {9, 4, 24}, kInvalidData, [](Bytes& b) { b.resize(30); });
    out.push_back({"dib_empty", {}, "error", kInvalidData});
    // 46 bytes hold the info header, the first mask and half of the second.
    add("masks_cut_off", {9, 4, 32, false, true}, kInvalidData, [](Bytes& b) { b.resize(46); });
    add("v5_header_in_60_bytes", {9, 4, 24}, kInvalidData, [](Bytes& b) {
        Put32(b, 0, 124);
        b.resize(60);
    });
    // Four bytes an entry make this table's size wrap in 32 bits, to 0xFFFFFFFC.
    add("palette_of_2_to_32", {9, 4, 24}, kInvalidData,
        [](Bytes& b) { Put32(b, kDibClrUsed, 0xFFFFFFFFu); });
    // This table would take 64 MiB, which does not wrap, so only a comparison with the bytes
    // present can catch it.
    add("palette_past_the_end", {9, 4, 24}, kInvalidData,
        [](Bytes& b) { Put32(b, kDibClrUsed, 0x01000000u); });
    add("huge_page", {9, 4, 24}, kInvalidData, [](Bytes& b) {
        Put32(b, kDibWidth, 0x7FFFFFFF);
        Put32(b, kDibHeight, 0x7FFFFFFF);
    });
    // Rows are 28 bytes here, so of 112 pixel bytes 92 remain and the last stored row keeps 8.
    add("pixels_cut_short", {9, 4, 24}, kInvalidData, [](Bytes& b) { b.resize(b.size() - 20); });
    return out;
}

std::vector<Named> MalformedFiles() {
    std::vector<Named> out;
    auto edit = [&](const std::string& name, const char* expectation, Shape shape,
                    void (*change)(Bytes&)) {
        Bytes b = Bitmap(shape);
        change(b);
        out.push_back({name, b, expectation});
    };
    out.push_back({"empty_file", {}, "error"});
    {
        // 7 grey pixels a row, stored in 8 bytes: the last row's pad byte never came. The grey
        // path counts missing bytes as 0, and every build adjusts the page.
        Bytes unpadded = Bitmap({7, 5, 8});
        unpadded.pop_back();
        out.push_back({"last_row_unpadded_8bit", unpadded, "valid"});
    }
    for (int bits : {8, 24}) {
        const std::string d = std::to_string(bits) + "bit";
        const Shape shape{7, 5, bits};
        // Truncated inside the file header and inside the info header.
        Bytes full = Bitmap(shape);
        // Ten bytes end just before bfOffBits; the 40 bytes of the next row keep 26 of the info
        // header's 40.
        out.push_back(
            {"truncated_file_header_" + d, Bytes(full.begin(), full.begin() + 10), "error"});
        out.push_back(
            {"truncated_info_header_" + d, Bytes(full.begin(), full.begin() + 40), "error"});
        edit("height_zero_" + d, "error", shape, [](Bytes& b) { Put32(b, kBiHeight, 0); });
        edit("width_zero_" + d, "error", shape, [](Bytes& b) { Put32(b, kBiWidth, 0); });
        edit("width_negative_" + d, "error", shape,
             [](Bytes& b) { Put32(b, kBiWidth, static_cast<uint32_t>(-7)); });
        // The one negative height with no positive 32-bit counterpart: negating it to get a row
        // count overflows.
        edit("height_int_min_" + d, "error", shape,
             [](Bytes& b) { Put32(b, kBiHeight, 0x80000000u); });
        // width x height x depth overflows 32 (and 31) bits.
        edit("size_overflow_" + d, "error", shape, [](Bytes& b) {
            Put32(b, kBiWidth, 0x7FFFFFFF);
            Put32(b, kBiHeight, 0x7FFFFFFF);
            Put32(b, kBiSizeImage, 0);
        });
        edit("size_overflow_wrap_" + d, "error", shape, [](Bytes& b) {
            // 0x10000 * 0x10001 is 2^32 + 65536, so a 32-bit pixel count wraps to a
            // harmless-looking 65536, unlike the case above.
            Put32(b, kBiWidth, 0x10000);
            Put32(b, kBiHeight, 0x10001);
        });
        // Pixels said to start past the end of the file; a reader may take it as short data.
        edit("offbits_past_end_" + d, "any", shape,
             [](Bytes& b) { Put32(b, kBfOffBits, 0x7FFFFFF0); });
        edit("offbits_inside_header_" + d, "any", shape, [](Bytes& b) { Put32(b, kBfOffBits, 4); });
        edit("size_image_huge_" + d, "any", shape,
             [](Bytes& b) { Put32(b, kBiSizeImage, 0xFFFFFFF0u); });
        edit("size_image_short_" + d, "any", shape, [](Bytes& b) { Put32(b, kBiSizeImage, 3); });
        edit("bad_magic_" + d, "error", shape, [](Bytes& b) { b[0] = 'X'; });
        edit("info_size_huge_" + d, "any", shape, [](Bytes& b) { Put32(b, kBiSize, 0xFFFFFFF0u); });
        // At 8 bits 20 of 40 pixel bytes remain, ending mid-row; at 24 bits 100 of 120 remain, so
        // only the last stored row is short.
        edit("pixels_truncated_" + d, "any", shape, [](Bytes& b) { b.resize(b.size() - 20); });
    }
    edit("clr_used_huge_8bit", "any", {7, 5, 8},
         [](Bytes& b) { Put32(b, kBiClrUsed, 0xFFFFFFFFu); });
    // 0x40000000 entries of 4 bytes are exactly 2^32 bytes, which wraps to 0 in 32 bits.
    edit("clr_used_huge_4bit", "error", {7, 5, 4},
         [](Bytes& b) { Put32(b, kBiClrUsed, 0x40000000u); });
    edit("clr_used_huge_1bit", "any", {7, 5, 1},
         [](Bytes& b) { Put32(b, kBiClrUsed, 0x7FFFFFFFu); });
    edit("compressed_rle8", "error", {7, 5, 8}, [](Bytes& b) { Put32(b, kBiCompression, 1); });
    edit("compressed_rle4", "error", {7, 5, 4}, [](Bytes& b) { Put32(b, kBiCompression, 2); });
    edit("compressed_unknown_24bit", "error", {7, 5, 24},
         [](Bytes& b) { Put32(b, kBiCompression, 0x1234); });
    // BI_BITFIELDS declared but no masks follow the header (the palette-less pixels start at 54).
    edit("bitfields_masks_missing_16bit", "error", {6, 4, 16},
         [](Bytes& b) { Put32(b, kBiCompression, 3); });
    edit("bitfields_masks_missing_32bit", "error", {6, 4, 32},
         [](Bytes& b) { Put32(b, kBiCompression, 3); });
    edit("bitfields_masks_zero_16bit", "error", {6, 4, 16, false, true}, [](Bytes& b) {
        // This shape has real masks after the header, so zeroing them leaves the layout intact and
        // no channel any bits.
        Put32(b, kHeaders, 0);
        Put32(b, kHeaders + 4, 0);
        Put32(b, kHeaders + 8, 0);
    });
    edit("bit_count_7", "error", {7, 5, 8}, [](Bytes& b) { Put16(b, kBiBitCount, 7); });
    edit("bit_count_0", "error", {7, 5, 24}, [](Bytes& b) { Put16(b, kBiBitCount, 0); });
    edit("bit_count_huge", "error", {7, 5, 24}, [](Bytes& b) { Put16(b, kBiBitCount, 0xFFFF); });
    edit("planes_zero_24bit", "any", {7, 5, 24}, [](Bytes& b) { Put16(b, kBiPlanes, 0); });
    // Plain pages a reader could draw where they lie, but for one defect: the last row's last
    // byte missing, pixels over the masks, rows said to start a row late, a page far wider
    // than its bytes.
    edit("pixels_short_by_one_byte_24bit", "any", {7, 5, 24}, [](Bytes& b) { b.pop_back(); });
    edit("pixels_short_by_one_byte_32bit_top_down", "any", {6, 4, 32, true},
         [](Bytes& b) { b.pop_back(); });
    // The pixels really start at 66; pointing at 54 makes the 12 mask bytes count as the first
    // three pixels.
    edit("offbits_over_masks_32bit", "any", {6, 4, 32, false, true},
         [](Bytes& b) { Put32(b, kBfOffBits, kHeaders); });
    // The shift is one stride of 24 bytes, so four whole rows remain for the five declared.
    edit("offbits_one_row_late_24bit", "any", {7, 5, 24},
         [](Bytes& b) { Put32(b, kBfOffBits, kHeaders + 24); });
    // A row of 0x00800000 pixels takes 32 MiB, which still fits in 32 bits, while only 96 pixel
    // bytes follow.
    edit("width_far_past_the_bytes_32bit", "any", {6, 4, 32},
         [](Bytes& b) { Put32(b, kBiWidth, 0x00800000); });
    // Moved whole, so that each row keeps the refusal code it carries.
    for (Named& row : hostile_bitmaps::HostileFiles())
        out.push_back(std::move(row));
    return out;
}

}  // namespace malformed_bitmaps
