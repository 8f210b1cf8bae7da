// Which sources the engine takes, decided from the file's own bytes before any decoder: the
// signature, and the (bit count, compression, masks) it adjusts or rewrites. Both builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/source_checks.h"
#include "tests/support/adjust_call.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/hostile_bitmaps.h"
#include "tests/support/malformed_bitmaps.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

// For bytes that are no bitmap file, or whose masks are cut off; kNotAdjustable is for a readable
// header that describes a layout the engine does not take.
const HRESULT kInvalidSource = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
const HRESULT kNotAdjustable = HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT);

// One header layout and the code CheckSourceKind must give for it.
struct SourceKindCase {
    const char* name;
    int bits;
    // Kept as a raw number so that a case can hold a value with no meaning in the format, such as
    // 0x1234.
    uint32_t compression;
    std::vector<uint32_t> masks;  // written at offset 54 (after the 40-byte header)
    HRESULT expected;
};

// Tells the whole layout and the expected code, so a failing case can be understood without
// looking it up in the table.
void PrintTo(const SourceKindCase& c, std::ostream* out) {
    *out << c.name << ": " << c.bits << " bits, compression " << c.compression << ", "
         << c.masks.size() << " masks, expecting " << test_printers::HResultText(c.expected);
}

// The accepted layouts come first. As the cases have it, 1, 8 and 24 bits go with BI_RGB alone, 16
// bits also with 555 or 565 masks, and 32 bits also with BGR masks, with or without alpha. 24 bits
// with masks is refused even though those masks name the usual byte order.
std::vector<SourceKindCase> KindCases() {
    return {
        {"OneBit", 1, BI_RGB, {}, S_OK},
        {"EightBits", 8, BI_RGB, {}, S_OK},
        {"SixteenBits", 16, BI_RGB, {}, S_OK},
        {"Sixteen555Fields", 16, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}, S_OK},
        {"Sixteen565Fields", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, S_OK},
        {"TwentyFourBits", 24, BI_RGB, {}, S_OK},
        {"ThirtyTwoBits", 32, BI_RGB, {}, S_OK},
        {"ThirtyTwoBgrFields", 32, BI_BITFIELDS, {0x00FF0000, 0x0000FF00, 0x000000FF}, S_OK},
        {"ThirtyTwoBgrFieldsAlpha",
         32,
         BI_BITFIELDS,
         {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
         S_OK},
        {"OneBitRle8", 1, BI_RLE8, {}, kNotAdjustable},
        {"OneBitRle4", 1, BI_RLE4, {}, kNotAdjustable},
        {"OneBitFields", 1, BI_BITFIELDS, {}, kNotAdjustable},
        {"TwoBits", 2, BI_RGB, {}, kNotAdjustable},
        {"FourBits", 4, BI_RGB, {}, kNotAdjustable},
        {"FourBitRle4", 4, BI_RLE4, {}, kNotAdjustable},
        {"EightBitRle8", 8, BI_RLE8, {}, kNotAdjustable},
        {"EightBitJpeg", 8, 4, {}, kNotAdjustable},
        {"TwentyFourJpeg", 24, 4, {}, kNotAdjustable},
        {"TwentyFourPng", 24, 5, {}, kNotAdjustable},
        {"TwentyFourUnknown", 24, 0x1234, {}, kNotAdjustable},
        {"TwentyFourFields", 24, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, kNotAdjustable},
        {"Sixteen444Fields", 16, BI_BITFIELDS, {0x0F00, 0x00F0, 0x000F}, kNotAdjustable},
        {"Sixteen565Rle", 16, BI_RLE8, {}, kNotAdjustable},
        {"ThirtyTwoXbgr", 32, BI_BITFIELDS, {0x000000FF, 0x0000FF00, 0x00FF0000}, kNotAdjustable},
        {"ThirtyTwoRgbx", 32, BI_BITFIELDS, {0xFF000000, 0x00FF0000, 0x0000FF00}, kNotAdjustable},
        {"ThirtyTwoTenBits",
         32,
         BI_BITFIELDS,
         {0x3FF00000, 0x000FFC00, 0x000003FF},
         kNotAdjustable},
        {"ThirtyTwoPng", 32, 5, {}, kNotAdjustable},
        {"ZeroBits", 0, BI_RGB, {}, kNotAdjustable},
        {"SevenBits", 7, BI_RGB, {}, kNotAdjustable},
        {"FortyEightBits", 48, BI_RGB, {}, kNotAdjustable},
    };
}

std::vector<uint8_t> FileFor(const SourceKindCase& c) {
    // Filler: 64 bytes is what a 4 by 4 page takes at 32 bits (4 * 4 * 4), and the same block is
    // used for the other bit counts.
    malformed_bitmaps::Bytes pixels(64, 0x11);
    std::vector<uint8_t> file = hostile_bitmaps::File(4, 4, c.bits, c.compression, 0, pixels);
    // The masks are consecutive 32-bit values: the first three fill offsets 54 to 65, and a
    // fourth, the alpha mask, 66 to 69.
    for (size_t i = 0; i < c.masks.size(); ++i)
        malformed_bitmaps::Put32(file, 54 + 4 * i, c.masks[i]);
    return file;
}

// The file must hold at least 54 bytes (14 + 40), which is not checked here; the callers see to
// it.
BITMAPINFOHEADER InfoOf(const std::vector<uint8_t>& file) {
    BITMAPINFOHEADER info{};
    // Copied and not cast, because offset 14 is not a multiple of 4 and the struct's 32-bit fields
    // need that alignment.
    std::memcpy(&info, file.data() + 14, sizeof(info));
    return info;
}

// The kind check on a file's bytes, its info header as the entry read it.
HRESULT KindOf(const std::vector<uint8_t>& file) {
    // The view points into the vector, so it holds good only while the file lives and is not
    // resized; here it ends with the call.
    SourceView view;
    view.bytes = file.data();
    view.size = file.size();
    return CheckSourceKind(view, InfoOf(file));
}

class SourceKind : public ::testing::TestWithParam<SourceKindCase> {};

// Calls the check directly, without a stream or a decoder, so the code compared is the check's
// own.
TEST_P(SourceKind, IsTakenOrRefusedWithItsCode) {
    const SourceKindCase& c = GetParam();
    const std::vector<uint8_t> file = FileFor(c);
    EXPECT_HR_EQ(KindOf(file), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceKind, ::testing::ValuesIn(KindCases()),
                         test_printers::CaseName());

// Bytes that are no bitmap file: another codec's, or a bitmap's with its signature altered.
TEST(SourceKindSignature, OnlyBmStartsABitmapFile) {
    // A layout that KindCases expects to be taken (24 bits, BI_RGB), with 4 * 4 * 3 = 48 pixel
    // bytes, so the altered signature is what is left to refuse.
    const std::vector<uint8_t> bitmap =
        hostile_bitmaps::File(4, 4, 24, 0, 0, std::vector<uint8_t>(48));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The order matters: the signature edits below reach the last two entries by index, 3 and 4.
    std::vector<Case> cases = {{"TIFF", hostile_bitmaps::SmallTiff()},
                               {"JPEG", hostile_bitmaps::SmallJpeg()},
                               {"PNG", hostile_bitmaps::SmallPng()},
                               {"MB", bitmap},
                               {"bm", bitmap}};
    // The right letters in the wrong order, then in lower case: the signature must match in both
    // order and case.
    cases[3].bytes[0] = 'M', cases[3].bytes[1] = 'B';
    cases[4].bytes[0] = 'b', cases[4].bytes[1] = 'm';
    for (Case& c : cases) {
        // Pads short files with zeros to 64 bytes, so that InfoOf can copy its header from offsets
        // 14 to 53; longer ones keep their size.
        c.bytes.resize(c.bytes.size() < 64 ? 64 : c.bytes.size(), 0);
        EXPECT_HR_EQ(KindOf(c.bytes), kInvalidSource) << c.name;
    }
}

// Masks that the bytes cut off are no layout to judge; a failing read of the page (by the entry,
// which reads it once: a seek to the end, one to the start, one read) is told as such.
TEST(SourceKindSignature, CutMasksAndFailingReads) {
    // FileFor reads just the bit count, compression and masks, so the empty name and the S_OK here
    // play no part.
    std::vector<uint8_t> file = FileFor({"", 32, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, S_OK});
    // The cut falls in the middle of the second mask. The info header ends at 54 and stays whole,
    // so the bit count and compression can still be read.
    file.resize(60);  // 6 of the 12 mask bytes
    EXPECT_HR_EQ(KindOf(file), kInvalidSource);

    // The cast is needed because the literal is too large for a signed 32-bit long. The code is
    // none of the engine's refusal codes used here, so getting it back shows that it came from the
    // stream.
    const HRESULT fault = static_cast<HRESULT>(0x8003001EL);  // STG_E_READFAULT
    struct Fault {
        StreamOp op;
        // Counts from 1 among the calls of the same kind, so {Seek, 2} is the second seek,
        // whatever reads come between.
        int k;
    };
    for (const Fault& f :
         {Fault{StreamOp::Seek, 1}, Fault{StreamOp::Seek, 2}, Fault{StreamOp::Read, 1}}) {
        // A 565 page, which KindCases expects to be taken, so a refusal of the layout cannot stand
        // in for the stream's fault.
        const std::vector<uint8_t> whole =
            FileFor({"", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, S_OK});
        ComPtr<FaultyStream> source = FaultyStream::Create(StreamWithBytes(whole).get());
        ASSERT_TRUE(source);
        source->FailNth(f.op, f.k, fault);
        ULONG64 size = 0;
        EXPECT_HR_EQ(AdjustBitmapStreamCode(source.get(), EmptyStream().get(), {0, 0}, &size),
                     fault)
            << StreamOpName(f.op) << " " << f.k;
        // Shows that the armed call was really reached, and that it failed once.
        EXPECT_EQ(source->Failures(), 1) << StreamOpName(f.op) << " " << f.k;
    }
}

}  // namespace
