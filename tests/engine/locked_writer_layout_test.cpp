// The locked-pixel writer's file: header fields, palette, masks, rows bottom row first, the
// cropped 1-bit layout, and what a failing write leaves. Both builds (the real GDI+ under
// Wine); nothing here depends on one platform's rounding.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/locked_bitmap_writer.h"
#include "tests/engine/colour_test_helpers.h"
#include "tests/engine/writer_output.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/test_printers.h"

using namespace colour_tests;
using namespace test_bitmaps;

namespace {

class LockedWriter : public GdiplusStarted {
  protected:
    // A 24-bit bitmap of `width` x `height` whose every byte of row y is y + 1.
    void MakeRowNumbered(INT width, INT height) {
        ASSERT_HR_EQ(bitmap_.Create(width, height, PixelFormat24bppRGB), S_OK);
        Gdiplus::Rect whole(0, 0, width, height);
        Gdiplus::BitmapData data{};
        ASSERT_EQ(
            bitmap_->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat24bppRGB, &data),
            Gdiplus::Ok);
        for (INT y = 0; y < height; ++y)
            std::memset(static_cast<BYTE*>(data.Scan0) + y * data.Stride, y + 1, 3 * width);
        ASSERT_EQ(bitmap_->UnlockBits(&data), Gdiplus::Ok);
    }

    static BITMAPINFOHEADER Header(WORD bits, DWORD colorsUsed = 0) {
        BITMAPINFOHEADER header{};
        header.biSize = 40;
        header.biPlanes = 1;
        header.biBitCount = bits;
        header.biClrUsed = colorsUsed;
        header.biXPelsPerMeter = 1111;
        header.biYPelsPerMeter = 2222;
        return header;
    }

    BitmapHolder bitmap_;
};

TEST_F(LockedWriter, Stride304ThreeRowsBottomRowFirst) {
    MakeRowNumbered(101, 3);  // 101 * 3 bytes padded to 304
    ComPtr<IStream> out = EmptyStream();
    ULONG64 size = 12345;
    ASSERT_HR_EQ(
        WriteLockedBitmap(bitmap_.get(), WriterOutput{out.get(), Header(24), Region(0, 0, 101, 3),
                                                      PixelFormat24bppRGB, 96.0, &size}),
        S_OK);
    const std::vector<uint8_t> file = StreamBytes(out.get());
    ASSERT_EQ(file.size(), 966u);
    EXPECT_EQ(size, 966u);
    EXPECT_EQ(ReadLe16(file, 0), 0x4D42);
    EXPECT_EQ(ReadLe32(file, 2), 966u);   // bfSize
    EXPECT_EQ(ReadLe32(file, 6), 0u);     // reserved
    EXPECT_EQ(ReadLe32(file, 10), 54u);   // bfOffBits
    EXPECT_EQ(ReadLe32(file, 18), 101u);  // biWidth
    EXPECT_EQ(ReadLe32(file, 22), 3u);    // biHeight, bottom-up
    EXPECT_EQ(ReadLe32(file, 34), 912u);  // biSizeImage
    // Horizontal resolution in both fields, whatever the source's vertical one was.
    EXPECT_EQ(ReadLe32(file, 38), 3780u);
    EXPECT_EQ(ReadLe32(file, 42), 3780u);
    EXPECT_EQ(file[54], 3);  // bottom row first
    EXPECT_EQ(file[54 + 304], 2);
    EXPECT_EQ(file[54 + 608], 1);
    EXPECT_EQ(StreamPosition(out.get()), 966u);
}

TEST(PelsPerMetre, DotsPerInchToTheNearestPelPerMetre) {
    const struct {
        double dpi;
        LONG pels;
    } cases[] = {{300.0, 11811},
                 {96.0, 3780},
                 {72.0, 2835},
                 {600.0, 23622},
                 {0.0, 0},
                 // No 32-bit value holds these: 0 rather than an undefined conversion.
                 {1e12, 0},
                 {-1e12, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PelsPerMetreFor(c.dpi), c.pels) << c.dpi;
}

TEST_F(LockedWriter, NullArgumentsTouchNothing) {
    MakeRowNumbered(4, 2);
    ComPtr<IStream> out = EmptyStream();
    ULONG64 size = 777;
    const RECT region = Region(0, 0, 4, 2);
    EXPECT_HR_EQ(WriteLockedBitmap(nullptr, WriterOutput{out.get(), Header(24), region,
                                                         PixelFormat24bppRGB, 96, &size}),
                 E_INVALIDARG);
    EXPECT_HR_EQ(WriteLockedBitmap(bitmap_.get(), WriterOutput{nullptr, Header(24), region,
                                                               PixelFormat24bppRGB, 96, &size}),
                 E_INVALIDARG);
    EXPECT_EQ(size, 777u);
    EXPECT_EQ(StreamSize(out.get()), 0u);
    // The bitmap was never left locked.
    Gdiplus::Rect whole(0, 0, 4, 2);
    Gdiplus::BitmapData data{};
    ASSERT_EQ(bitmap_->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB, &data),
              Gdiplus::Ok);
    bitmap_->UnlockBits(&data);
}

// A bitmap of more than 1 bit is written as drawn at the region's size; one of another size
// has no rows that a header of the region could describe.
TEST_F(LockedWriter, BitmapOfAnotherSizeThanTheRegionIsRefused) {
    MakeRowNumbered(4, 2);
    for (RECT region : {Region(0, 0, 3, 2), Region(0, 0, 4, 3), Region(1, 0, 5, 2)}) {
        ComPtr<IStream> out = EmptyStream();
        ULONG64 size = 777;
        EXPECT_HR_EQ(WriteLockedBitmap(bitmap_.get(), WriterOutput{out.get(), Header(24), region,
                                                                   PixelFormat24bppRGB, 96, &size}),
                     E_INVALIDARG);
        EXPECT_EQ(size, 777u);  // refused before the writing: the size is left alone
        EXPECT_EQ(StreamSize(out.get()), 0u);
    }
    // An offset region of the bitmap's size is fine: the drawing was already shifted.
    ComPtr<IStream> out = EmptyStream();
    EXPECT_HR_EQ(
        WriteLockedBitmap(bitmap_.get(), WriterOutput{out.get(), Header(24), Region(5, 7, 4, 2),
                                                      PixelFormat24bppRGB, 96, nullptr}),
        S_OK);
}

// True-colour pixels use no palette: a source's colour count (a display hint, of any length)
// is not carried over, and no zero-filled table is written for it.
TEST_F(LockedWriter, TrueColourWritesNoPaletteWhateverTheSourceCounted) {
    MakeRowNumbered(4, 2);
    for (DWORD colours : {16u, 257u, 300u}) {
        ComPtr<IStream> out = EmptyStream();
        ULONG64 size = 0;
        BITMAPINFOHEADER header = Header(24, colours);
        header.biClrImportant = colours;
        ASSERT_HR_EQ(
            WriteLockedBitmap(bitmap_.get(), WriterOutput{out.get(), header, Region(0, 0, 4, 2),
                                                          PixelFormat24bppRGB, 96, &size}),
            S_OK)
            << colours;
        const std::vector<uint8_t> file = StreamBytes(out.get());
        EXPECT_EQ(ReadLe32(file, 10), 54u) << colours;  // bfOffBits
        EXPECT_EQ(ReadLe32(file, 46), 0u) << colours;   // biClrUsed
        EXPECT_EQ(ReadLe32(file, 50), 0u) << colours;   // biClrImportant: no more than used
        EXPECT_EQ(size, 54u + 2 * 12) << colours;
        EXPECT_EQ(file.size(), size) << colours;
    }
}

// A source header of another revision or with odd planes comes out as the 40-byte header
// that is written, with one plane; the other fields are the locked bitmap's.
TEST_F(LockedWriter, InfoHeaderIsTheFortyByteOneWithOnePlane) {
    MakeRowNumbered(4, 2);
    for (DWORD revision : {52u, 56u, 64u, 108u, 124u}) {
        BITMAPINFOHEADER header = Header(16);
        header.biSize = revision;
        header.biPlanes = 30000;
        header.biCompression = BI_RLE4;  // never carried over a raw locked format
        ComPtr<IStream> out = EmptyStream();
        ULONG64 size = 0;
        ASSERT_HR_EQ(
            WriteLockedBitmap(bitmap_.get(), WriterOutput{out.get(), header, Region(0, 0, 4, 2),
                                                          PixelFormat24bppRGB, 96, &size}),
            S_OK)
            << revision;
        const std::vector<uint8_t> file = StreamBytes(out.get());
        EXPECT_EQ(ReadLe32(file, 14), 40u) << revision;
        EXPECT_EQ(ReadLe16(file, 26), 1u) << revision;
        EXPECT_EQ(ReadLe16(file, 28), 24u) << revision;  // the locked format's depth
        EXPECT_EQ(ReadLe32(file, 30), static_cast<uint32_t>(BI_RGB)) << revision;
        EXPECT_EQ(ReadLe32(file, 10), 54u) << revision;
        EXPECT_EQ(size, 54u + 2 * 12) << revision;
    }
}

TEST_F(LockedWriter, NullByteSizeIsAccepted) {
    MakeRowNumbered(4, 2);
    ComPtr<IStream> out = EmptyStream();
    EXPECT_HR_EQ(
        WriteLockedBitmap(bitmap_.get(), WriterOutput{out.get(), Header(24), Region(0, 0, 4, 2),
                                                      PixelFormat24bppRGB, 96, nullptr}),
        S_OK);
    EXPECT_EQ(StreamSize(out.get()), 54u + 2 * 12);
}

// The file goes out in blocks of 64 KiB gathered from the rows, not one Write per row. A
// 300 x 250 24-bit bitmap makes a file of 225054 bytes: four Writes, the last one short.
constexpr ULONG64 kLayoutBlock = 64 * 1024;
constexpr ULONG64 kBlockedFileBytes = 54 + 900 * 250;

TEST_F(LockedWriter, WritesTheFileInBlocks) {
    MakeRowNumbered(300, 250);
    ComPtr<FaultyStream> out = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(out);
    ULONG64 size = 0;
    ASSERT_HR_EQ(
        WriteLockedBitmap(bitmap_.get(), WriterOutput{out.get(), Header(24), Region(0, 0, 300, 250),
                                                      PixelFormat24bppRGB, 96, &size}),
        S_OK);
    EXPECT_EQ(size, kBlockedFileBytes);
    EXPECT_EQ(out->Calls(StreamOp::Write), 4);
    const std::vector<uint8_t> file = StreamBytes(out->inner());
    ASSERT_EQ(file.size(), kBlockedFileBytes);
    for (size_t stored = 0; stored < 250; ++stored)  // bottom row first: row 249 holds 250
        EXPECT_EQ(file[54 + stored * 900], static_cast<uint8_t>(250 - stored)) << stored;
}

struct FailedWriteCase {
    const char* name;
    int failingWrite;
};

void PrintTo(const FailedWriteCase& c, std::ostream* os) {
    *os << c.name << " (Write " << c.failingWrite << " fails)";
}

class LockedWriterFailedWrite : public LockedWriter,
                                public ::testing::WithParamInterface<FailedWriteCase> {};

// A failing Write ends the file there: its HRESULT, the bytes delivered reported, nothing written
// after it, the destination holding only the blocks before it, and the bitmap unlocked.
TEST_P(LockedWriterFailedWrite, LeavesOnlyTheStartOfTheFile) {
    const FailedWriteCase c = GetParam();
    MakeRowNumbered(300, 250);
    ComPtr<IStream> reference = EmptyStream();
    ASSERT_HR_EQ(WriteLockedBitmap(bitmap_.get(),
                                   WriterOutput{reference.get(), Header(24), Region(0, 0, 300, 250),
                                                PixelFormat24bppRGB, 96, nullptr}),
                 S_OK);
    const std::vector<uint8_t> whole = StreamBytes(reference.get());

    ComPtr<FaultyStream> out = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(out);
    out->FailNth(StreamOp::Write, c.failingWrite, STG_E_MEDIUMFULL);
    ULONG64 size = 0;
    EXPECT_HR_EQ(
        WriteLockedBitmap(bitmap_.get(), WriterOutput{out.get(), Header(24), Region(0, 0, 300, 250),
                                                      PixelFormat24bppRGB, 96, &size}),
        STG_E_MEDIUMFULL)
        << c.name;
    // The size told is what the destination took: the whole blocks before the failing one.
    EXPECT_EQ(size, static_cast<ULONG64>((c.failingWrite - 1) * kLayoutBlock)) << c.name;
    EXPECT_EQ(out->Calls(StreamOp::Write), c.failingWrite) << c.name;
    const std::vector<uint8_t> held = StreamBytes(out->inner());
    EXPECT_EQ(held.size(), (c.failingWrite - 1) * kLayoutBlock) << c.name;  // the growth given back
    EXPECT_TRUE(std::equal(held.begin(), held.end(), whole.begin())) << c.name;
    Gdiplus::Rect all(0, 0, 300, 250);
    Gdiplus::BitmapData data{};
    ASSERT_EQ(bitmap_->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB, &data),
              Gdiplus::Ok)
        << c.name;
    bitmap_->UnlockBits(&data);
}

INSTANTIATE_TEST_SUITE_P(Writes, LockedWriterFailedWrite,
                         ::testing::Values(FailedWriteCase{"First", 1},
                                           FailedWriteCase{"Middle", 2},
                                           FailedWriteCase{"Last", 4}),
                         test_printers::CaseName());

// 1-bit files: the bitmap's own palette (its colours and count), the source's resolution fields.
class LockedWriterOneBit : public LockedWriter {
  protected:
    static std::vector<uint8_t> Checkerboard(LONG width, LONG height) {
        return BitmapBuilder(width, height, 1)
            .Palette({RGBQUAD{0, 0, 255, 0}, RGBQUAD{255, 0, 0, 0}})  // red, blue
            .Resolution(1234, 5678)
            .Fill([](LONG x, LONG y) { return static_cast<uint32_t>((x * 7 + y * 3) % 5 < 2); })
            .Build();
    }
};

TEST_F(LockedWriterOneBit, KeepsThePalettesColoursAndTheSourcesResolution) {
    const std::vector<uint8_t> source = Checkerboard(21, 9);
    Decoded decoded;
    Decode(source, &decoded);
    ASSERT_HR_EQ(decoded.hr, S_OK);
    ComPtr<IStream> out = EmptyStream();
    ULONG64 size = 0;
    ASSERT_HR_EQ(WriteLockedBitmap(decoded.bitmap.get(),
                                   WriterOutput{out.get(), decoded.header, Region(0, 0, 21, 9),
                                                PixelFormat1bppIndexed, 300.0, &size}),
                 S_OK);
    const std::vector<uint8_t> file = StreamBytes(out.get());
    EXPECT_EQ(ReadLe32(file, 10), 62u);
    EXPECT_EQ(ReadLe32(file, 46), 2u);  // biClrUsed
    const std::vector<uint8_t> palette(file.begin() + 54, file.begin() + 62);
    EXPECT_BYTES_EQ(palette, (std::vector<uint8_t>{0, 0, 0xFF, 0, 0xFF, 0, 0, 0}));  // red, blue
    EXPECT_EQ(ReadLe32(file, 38), 1234u);  // the source's own, not 300 dpi
    EXPECT_EQ(ReadLe32(file, 42), 5678u);
    EXPECT_EQ(ReadLe32(file, 34), 4u * 9);
    EXPECT_EQ(size, 62u + 36);
    ParsedBitmap parsed, original;
    std::string error;
    ASSERT_TRUE(ReadBitmap(file, &parsed, &error)) << error;
    ASSERT_TRUE(ReadBitmap(source, &original, &error)) << error;
    for (LONG y = 0; y < 9; ++y)
        for (LONG x = 0; x < 21; ++x)
            EXPECT_EQ(parsed.PixelAt(x, y), original.PixelAt(x, y)) << x << "," << y;
}

// The colour count is the bitmap's palette, not the source header's: a header that counted
// more entries than two (or none) still gives the two that the pixels index.
TEST_F(LockedWriterOneBit, ThePaletteCountIsTheBitmapsNotTheHeaders) {
    Decoded decoded;
    Decode(Checkerboard(8, 2), &decoded);
    ASSERT_HR_EQ(decoded.hr, S_OK);
    for (DWORD counted : {0u, 4u, 300u}) {
        BITMAPINFOHEADER header = decoded.header;
        header.biClrUsed = counted;
        header.biClrImportant = 3;  // beyond the two written: all are important
        ComPtr<IStream> out = EmptyStream();
        ULONG64 size = 0;
        ASSERT_HR_EQ(WriteLockedBitmap(decoded.bitmap.get(),
                                       WriterOutput{out.get(), header, Region(0, 0, 8, 2),
                                                    PixelFormat1bppIndexed, 0.0, &size}),
                     S_OK)
            << counted;
        const std::vector<uint8_t> file = StreamBytes(out.get());
        EXPECT_EQ(ReadLe32(file, 10), 62u) << counted;
        EXPECT_EQ(ReadLe32(file, 46), 2u) << counted;
        EXPECT_EQ(ReadLe32(file, 50), 0u) << counted;
        EXPECT_BYTES_EQ(std::vector<uint8_t>(file.begin() + 54, file.begin() + 62),
                        (std::vector<uint8_t>{0, 0, 0xFF, 0, 0xFF, 0, 0, 0}))
            << counted;
        EXPECT_EQ(size, 62u + 8) << counted;
    }
}

struct LayoutCropCase {
    const char* name;
    RECT region;
};

void PrintTo(const LayoutCropCase& c, std::ostream* out) {
    *out << c.name << ": region " << ::testing::PrintToString(c.region)
         << " of a 21 x 9 1-bit checkerboard";
}

class LockedWriterOneBitCrop : public LockedWriterOneBit,
                               public ::testing::WithParamInterface<LayoutCropCase> {};

TEST_P(LockedWriterOneBitCrop, WritesTheRegionBitForBit) {
    const LayoutCropCase c = GetParam();
    const std::vector<uint8_t> source = Checkerboard(21, 9);
    Decoded decoded;
    Decode(source, &decoded);
    ASSERT_HR_EQ(decoded.hr, S_OK);
    ComPtr<IStream> out = EmptyStream();
    ULONG64 size = 0;
    ASSERT_HR_EQ(
        WriteLockedBitmap(decoded.bitmap.get(), WriterOutput{out.get(), decoded.header, c.region,
                                                             PixelFormat1bppIndexed, 0.0, &size}),
        S_OK);
    const std::vector<uint8_t> file = StreamBytes(out.get());
    const LONG w = c.region.right - c.region.left;
    const LONG h = c.region.bottom - c.region.top;
    const size_t stride = StandardStride(w, 1);
    EXPECT_EQ(ReadLe32(file, 34), stride * h);
    EXPECT_EQ(size, 62u + stride * h);
    ASSERT_EQ(file.size(), size);
    ParsedBitmap parsed, original;
    std::string error;
    ASSERT_TRUE(ReadBitmap(file, &parsed, &error)) << error;
    ASSERT_TRUE(ReadBitmap(source, &original, &error)) << error;
    ASSERT_EQ(parsed.width, w);
    ASSERT_EQ(parsed.height, h);
    for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
            const LONG sx = c.region.left + x, sy = c.region.top + y;
            const bool inside = sx >= 0 && sx < 21 && sy >= 0 && sy < 9;
            EXPECT_EQ(parsed.PixelAt(x, y), inside ? original.PixelAt(sx, sy) : 0u)
                << x << "," << y;
        }
        // The padding past W bits is zero.
        for (size_t bit = static_cast<size_t>(w); bit < stride * 8; ++bit)
            EXPECT_EQ(parsed.rows[y][bit / 8] >> (7 - bit % 8) & 1, 0) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, LockedWriterOneBitCrop,
                         ::testing::Values(LayoutCropCase{"Inside", Region(3, 2, 13, 5)},
                                           LayoutCropCase{"ByteAligned", Region(8, 1, 8, 4)},
                                           LayoutCropCase{"PastRightAndBottom",
                                                          Region(15, 6, 10, 5)},
                                           LayoutCropCase{"BeforeLeftAndTop", Region(-3, -2, 9, 4)},
                                           LayoutCropCase{"WiderThanAWord", Region(1, 0, 20, 9)},
                                           LayoutCropCase{"EntirelyOutside", Region(30, 20, 5, 2)}),
                         test_printers::CaseName());

// Cropped rows are assembled in the writer's blocks; rows that straddle two blocks (and a
// row wider than the room left) keep every bit.
TEST_F(LockedWriterOneBit, CroppedRowsAcrossBlocksAreBitForBit) {
    const std::vector<uint8_t> source = Checkerboard(4100, 300);
    Decoded decoded;
    Decode(source, &decoded);
    ASSERT_HR_EQ(decoded.hr, S_OK);
    const RECT region = Region(3, 2, 4090, 290);
    ComPtr<FaultyStream> out = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(out);
    ULONG64 size = 0;
    ASSERT_HR_EQ(
        WriteLockedBitmap(decoded.bitmap.get(), WriterOutput{out.get(), decoded.header, region,
                                                             PixelFormat1bppIndexed, 0.0, &size}),
        S_OK);
    const size_t stride = StandardStride(4090, 1);  // 512 bytes: rows straddle the blocks
    EXPECT_EQ(size, 62u + stride * 290);
    EXPECT_EQ(out->Calls(StreamOp::Write), static_cast<int>((size + 65535) / 65536));
    ParsedBitmap parsed, original;
    std::string error;
    ASSERT_TRUE(ReadBitmap(StreamBytes(out->inner()), &parsed, &error)) << error;
    ASSERT_TRUE(ReadBitmap(source, &original, &error)) << error;
    int wrong = 0;
    for (LONG y = 0; y < 290 && wrong < 5; ++y) {
        for (LONG x = 0; x < 4090 && wrong < 5; ++x) {
            if (parsed.PixelAt(x, y) != original.PixelAt(x + 3, y + 2)) {
                ADD_FAILURE() << "pixel " << x << "," << y;
                ++wrong;
            }
        }
    }
}

// Bit-field files keep BI_BITFIELDS, so the masks of the locked pixels follow the header.
struct MaskCase {
    const char* name;
    int bits;
    DWORD red, green, blue;
    Gdiplus::PixelFormat format;
};

void PrintTo(const MaskCase& c, std::ostream* out) {
    *out << c.name << ": " << c.bits << "-bit masks " << std::hex << std::uppercase << "red 0x"
         << c.red << ", green 0x" << c.green << ", blue 0x" << c.blue << ", pixel format 0x"
         << c.format << std::dec << std::nouppercase;
}

class LockedWriterBitFields : public LockedWriter,
                              public ::testing::WithParamInterface<MaskCase> {};

TEST_P(LockedWriterBitFields, MasksFollowTheHeaderAndThePixelsReadBack) {
    const MaskCase c = GetParam();
    const uint32_t top = c.bits == 16 ? 0xFFFF : 0x00FFFFFF;
    const std::vector<uint8_t> source =
        BitmapBuilder(5, 3, c.bits)
            .BitFields(c.red, c.green, c.blue)
            .Fill([&](LONG x, LONG y) {
                return (static_cast<uint32_t>(x) * 0x9E3779B1u + y * 0x85EBCA77u) & top &
                       (c.red | c.green | c.blue);
            })
            .Build();
    Decoded decoded;
    Decode(source, &decoded);
    ASSERT_HR_EQ(decoded.hr, S_OK);
    const Gdiplus::PixelFormat locked = decoded.bitmap->GetPixelFormat();
    if (locked != c.format) {
        // Decoded into another format (Windows turns 16-bit files into 32 bits, Wine 5-6-5
        // ones): the file describes that format, with no masks of the source's depth.
        ASSERT_EQ(locked, PixelFormat32bppRGB) << c.name;
        ComPtr<IStream> out = EmptyStream();
        ASSERT_HR_EQ(WriteLockedBitmap(decoded.bitmap.get(),
                                       WriterOutput{out.get(), decoded.header, Region(0, 0, 5, 3),
                                                    locked, 96.0, nullptr}),
                     S_OK);
        const std::vector<uint8_t> file = StreamBytes(out.get());
        EXPECT_EQ(ReadLe16(file, 28), 32u) << c.name;
        EXPECT_EQ(ReadLe32(file, 30), static_cast<uint32_t>(BI_RGB)) << c.name;
        EXPECT_EQ(ReadLe32(file, 10), 54u) << c.name;
        EXPECT_EQ(file.size(), 54u + 5 * 4 * 3) << c.name;
        return;
    }
    ComPtr<IStream> out = EmptyStream();
    ULONG64 size = 0;
    ASSERT_HR_EQ(WriteLockedBitmap(decoded.bitmap.get(),
                                   WriterOutput{out.get(), decoded.header, Region(0, 0, 5, 3),
                                                c.format, 96.0, &size}),
                 S_OK);
    const std::vector<uint8_t> file = StreamBytes(out.get());
    EXPECT_EQ(ReadLe32(file, 30), BI_BITFIELDS);
    EXPECT_EQ(ReadLe32(file, 10), 66u);
    EXPECT_EQ(size, file.size());
    ParsedBitmap parsed, original;
    std::string error;
    ASSERT_TRUE(ReadBitmap(file, &parsed, &error)) << error;
    ASSERT_TRUE(ReadBitmap(source, &original, &error)) << error;
    EXPECT_EQ(parsed.masks, (std::vector<DWORD>{c.red, c.green, c.blue}));
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 5; ++x)
            EXPECT_EQ(parsed.PixelAt(x, y) & top, original.PixelAt(x, y)) << x << "," << y;
}

// A bitmap that holds the format itself (as a bitmap made from a DIB keeps a 16-bit format on
// every platform, whatever their decoders make of files): the writer describes it with the
// masks of the source's bit fields, and every pixel reads back as it was stored.
TEST_P(LockedWriterBitFields, BitmapMadeInTheFormatIsWrittenWithItsMasks) {
    const MaskCase c = GetParam();
    const uint32_t used = c.red | c.green | c.blue;
    const auto value = [&](LONG x, LONG y) {
        return (static_cast<uint32_t>(x) * 0x9E3779B1u + y * 0x85EBCA77u) & used;
    };
    ASSERT_HR_EQ(bitmap_.Create(5, 3, c.format), S_OK);
    {
        Gdiplus::Rect whole(0, 0, 5, 3);
        Gdiplus::BitmapData data{};
        ASSERT_EQ(bitmap_->LockBits(&whole, Gdiplus::ImageLockModeWrite, c.format, &data),
                  Gdiplus::Ok);
        for (LONG y = 0; y < 3; ++y) {
            BYTE* row = static_cast<BYTE*>(data.Scan0) + y * data.Stride;
            for (LONG x = 0; x < 5; ++x)
                for (int b = 0; b < c.bits / 8; ++b)
                    row[x * (c.bits / 8) + b] = static_cast<BYTE>(value(x, y) >> (8 * b));
        }
        ASSERT_EQ(bitmap_->UnlockBits(&data), Gdiplus::Ok);
    }
    BITMAPINFOHEADER header = Header(static_cast<WORD>(c.bits));
    header.biCompression = BI_BITFIELDS;
    ComPtr<IStream> out = EmptyStream();
    ULONG64 size = 0;
    ASSERT_HR_EQ(
        WriteLockedBitmap(bitmap_.get(), WriterOutput{out.get(), header, Region(0, 0, 5, 3),
                                                      c.format, 96.0, &size}),
        S_OK);
    const std::vector<uint8_t> file = StreamBytes(out.get());
    EXPECT_EQ(size, file.size());
    EXPECT_EQ(ReadLe16(file, 28), static_cast<uint32_t>(c.bits));
    EXPECT_EQ(ReadLe32(file, 30), static_cast<uint32_t>(BI_BITFIELDS));
    EXPECT_EQ(ReadLe32(file, 10), 66u);
    ParsedBitmap parsed;
    std::string error;
    ASSERT_TRUE(ReadBitmap(file, &parsed, &error)) << error;
    EXPECT_EQ(parsed.masks, (std::vector<DWORD>{c.red, c.green, c.blue}));
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 5; ++x)
            EXPECT_EQ(parsed.PixelAt(x, y) & used, value(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, LockedWriterBitFields,
    ::testing::Values(MaskCase{"Rgb565", 16, 0xF800, 0x07E0, 0x001F, PixelFormat16bppRGB565},
                      MaskCase{"Rgb555", 16, 0x7C00, 0x03E0, 0x001F, PixelFormat16bppRGB555},
                      MaskCase{"Rgb888", 32, 0xFF0000, 0xFF00, 0xFF, PixelFormat32bppRGB}),
    test_printers::CaseName());

}  // namespace
