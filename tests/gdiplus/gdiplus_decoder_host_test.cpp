// The host GDI+ stand-in's bitmap decoder, which answers as Windows' decoder is recorded to:
// every depth it decodes, in both row orders, from the stream's beginning, into the format
// Windows gives; and the files it refuses (OutOfMemory, Windows' Status for them), the hostile
// and truncated ones without a large allocation and without reading outside the file.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <utility>

#include "platform/com_ptr.h"
#include "platform/gdiplus_api.h"
#include "platform/host/fault_injection.h"
#include "platform/host/gdiplus_host.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

using namespace Gdiplus;
using namespace test_bitmaps;

namespace {

class StandIn : public GdiplusFixture {
  protected:
    void DisposeObjects() override {
        if (bitmap_)
            DllExports::GdipDisposeImage(bitmap_);
    }
    GpBitmap* bitmap_ = nullptr;  // disposed of before the check in TearDown
};

struct Format {
    const char* name;
    int bits;
    PixelFormat format;
    uint32_t mask;
};

void PrintTo(const Format& f, std::ostream* out) {
    *out << f.name << ": " << f.bits << "-bit file, pixel format 0x" << std::hex << std::uppercase
         << f.format << ", values up to 0x" << f.mask << std::dec << std::nouppercase;
}

class Decoder : public StandIn, public ::testing::WithParamInterface<Format> {};

TEST_P(Decoder, DecodesRowsTopFirstInTheFilesOwnLayout) {
    const Format f = GetParam();
    for (bool topDown : {false, true}) {
        const auto value = [&](LONG x, LONG y) {
            return (static_cast<uint32_t>(x) * 0x9E3779B1u + y * 0x85EBCA77u) & f.mask;
        };
        const std::vector<uint8_t> file = BitmapBuilder(9, 4, f.bits)
                                              .TopDown(topDown)
                                              .Resolution(11811, 3780)
                                              .Fill(value)
                                              .Build();
        ParsedBitmap parsed;
        std::string error;
        ASSERT_TRUE(ReadBitmap(file, &parsed, &error)) << error;
        ComPtr<IStream> stream = StreamWithBytes(file);
        SeekTo(stream.get(), 54);  // wherever it stands, decoding starts at the beginning
        GpBitmap* bitmap = nullptr;
        ASSERT_EQ(DllExports::GdipCreateBitmapFromStreamICM(stream.get(), &bitmap), Ok);
        PixelFormat format = 0;
        REAL dpi = 0;
        UINT width = 0, height = 0;
        DllExports::GdipGetImagePixelFormat(bitmap, &format);
        DllExports::GdipGetImageHorizontalResolution(bitmap, &dpi);
        DllExports::GdipGetImageWidth(bitmap, &width);
        DllExports::GdipGetImageHeight(bitmap, &height);
        EXPECT_EQ(format, f.format);
        EXPECT_NEAR(dpi, 300.0, 0.01);
        EXPECT_EQ(width, 9u);
        EXPECT_EQ(height, 4u);
        BitmapData data{};
        Rect whole(0, 0, 9, 4);
        ASSERT_EQ(DllExports::GdipBitmapLockBits(bitmap, &whole, ImageLockModeRead, format, &data),
                  Ok);
        EXPECT_EQ(static_cast<size_t>(data.Stride), StandardStride(9, f.bits));
        for (LONG y = 0; y < 4; ++y)
            EXPECT_EQ(0, std::memcmp(static_cast<BYTE*>(data.Scan0) + y * data.Stride,
                                     parsed.rows[y].data(), data.Stride))
                << "row " << y << (topDown ? " top-down" : " bottom-up");
        DllExports::GdipBitmapUnlockBits(bitmap, &data);
        DllExports::GdipDisposeImage(bitmap);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, Decoder,
                         ::testing::Values(Format{"1bit", 1, PixelFormat1bppIndexed, 1},
                                           Format{"4bit", 4, PixelFormat4bppIndexed, 15},
                                           Format{"8bit", 8, PixelFormat8bppIndexed, 255},
                                           Format{"24bit", 24, PixelFormat24bppRGB, 0xFFFFFF},
                                           Format{"32bit", 32, PixelFormat32bppRGB, 0xFFFFFFFF}),
                         test_printers::CaseName());

// 32-bit bit fields with whole-byte masks in any order, in either row order and after any
// header revision that carries masks: PixelFormat32bppRGB, channels placed by the masks, any
// alpha mask ignored (the fourth byte reads opaque).
TEST_F(StandIn, ThirtyTwoBitWholeByteMasksInAnyOrderPlaceTheChannels) {
    struct Case {
        const char* name;
        DWORD red, green, blue, alpha;
        DWORD headerBytes;
    };
    const Case cases[] = {
        {"b-g-r-x", 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 40},
        {"b-g-r-a, V5", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 124},
        {"x-b-g-r (red low)", 0x000000FF, 0x0000FF00, 0x00FF0000, 0, 40},
        {"r-g-b-x (red high)", 0xFF000000, 0x00FF0000, 0x0000FF00, 0, 40},
        {"g-x-r-b, 56-byte header", 0x0000FF00, 0x000000FF, 0xFF000000, 0x00FF0000, 56},
        {"x-b-g-r, V4", 0x000000FF, 0x0000FF00, 0x00FF0000, 0, 108},
    };
    const auto place = [](BYTE value, DWORD mask) {
        DWORD shift = 0;
        while (!(mask >> shift & 1))
            ++shift;
        return static_cast<uint32_t>(value) << shift;
    };
    for (const Case& c : cases) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << c.name << (topDown ? ", top-down" : ", bottom-up"));
            // Red 0x11 + x, green 0x22 + y, blue 0x33; 0x5A in the alpha byte.
            const std::vector<uint8_t> file =
                BitmapBuilder(3, 2, 32)
                    .TopDown(topDown)
                    .BitFields(c.red, c.green, c.blue, c.alpha)
                    .InfoHeaderSize(c.headerBytes)
                    .Fill([&](LONG x, LONG y) {
                        return place(BYTE(0x11 + x), c.red) | place(BYTE(0x22 + y), c.green) |
                               place(0x33, c.blue) | (c.alpha ? place(0x5A, c.alpha) : 0u);
                    })
                    .Build();
            ComPtr<IStream> stream = StreamWithBytes(file);
            GpBitmap* bitmap = nullptr;
            ASSERT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), Ok);
            PixelFormat format = 0;
            DllExports::GdipGetImagePixelFormat(bitmap, &format);
            EXPECT_EQ(format, PixelFormat32bppRGB);
            BitmapData data{};
            ASSERT_EQ(DllExports::GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead,
                                                     PixelFormat32bppRGB, &data),
                      Ok);
            for (LONG y = 0; y < 2; ++y) {
                const BYTE* p = static_cast<BYTE*>(data.Scan0) + y * data.Stride;
                EXPECT_BYTES_EQ(
                    std::vector<BYTE>(p, p + 12),
                    (std::vector<BYTE>{0x33, BYTE(0x22 + y), 0x11, 0xFF, 0x33, BYTE(0x22 + y), 0x12,
                                       0xFF, 0x33, BYTE(0x22 + y), 0x13, 0xFF}))
                    << "row " << y;
            }
            DllExports::GdipBitmapUnlockBits(bitmap, &data);
            DllExports::GdipDisposeImage(bitmap);
        }
    }
}

// 16-bit files, uncompressed (5-5-5) or with 5-5-5 or 5-6-5 masks, either row order:
// PixelFormat32bppRGB, each channel widened by repeating its top bits. With the test seam the
// stand-in keeps them in their 16-bit formats instead, rows as stored.
TEST_F(StandIn, SixteenBitFilesWidenIntoThirtyTwoBits) {
    struct Case {
        const char* name;
        bool bitFields;
        bool sixFiveSix;
        DWORD headerBytes;
    };
    const Case cases[] = {{"5-5-5", false, false, 40},
                          {"5-5-5 bit fields", true, false, 40},
                          {"5-6-5 bit fields", true, true, 40},
                          {"5-6-5, V5", true, true, 124}};
    const auto widen = [](unsigned v, int bits) {
        return static_cast<BYTE>(v << (8 - bits) | v >> (2 * bits - 8));
    };
    for (const Case& c : cases) {
        for (bool keep : {false, true}) {
            for (bool topDown : {false, true}) {
                SCOPED_TRACE(::testing::Message() << c.name << (topDown ? ", top-down" : "")
                                                  << (keep ? ", kept by the seam" : ""));
                const uint32_t mask = c.sixFiveSix ? 0xFFFF : 0x7FFF;
                const auto value = [&](LONG x, LONG y) {
                    return (static_cast<uint32_t>(x) * 0x9E37u + y * 0x85EBu) & mask;
                };
                BitmapBuilder builder(5, 3, 16);
                if (c.bitFields) {
                    if (c.sixFiveSix)
                        builder.BitFields(0xF800, 0x07E0, 0x001F);
                    else
                        builder.BitFields(0x7C00, 0x03E0, 0x001F);
                }
                const std::vector<uint8_t> file =
                    builder.InfoHeaderSize(c.headerBytes).TopDown(topDown).Fill(value).Build();
                ComPtr<IStream> stream = StreamWithBytes(file);
                host_gdiplus::KeepSixteenBitFormatsForTests(keep);
                GpBitmap* bitmap = nullptr;
                const Status status = DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap);
                host_gdiplus::KeepSixteenBitFormatsForTests(false);
                ASSERT_EQ(status, Ok);
                PixelFormat format = 0;
                DllExports::GdipGetImagePixelFormat(bitmap, &format);
                const PixelFormat kept =
                    c.sixFiveSix ? PixelFormat16bppRGB565 : PixelFormat16bppRGB555;
                EXPECT_EQ(format, keep ? kept : PixelFormat32bppRGB);
                BitmapData data{};
                ASSERT_EQ(DllExports::GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, format,
                                                         &data),
                          Ok);
                const int greenBits = c.sixFiveSix ? 6 : 5;
                for (LONG y = 0; y < 3; ++y) {
                    const BYTE* row = static_cast<BYTE*>(data.Scan0) + y * data.Stride;
                    for (LONG x = 0; x < 5; ++x) {
                        const uint32_t v = value(x, y);
                        if (keep) {
                            EXPECT_EQ(static_cast<uint32_t>(row[2 * x] | row[2 * x + 1] << 8), v)
                                << "(" << x << ", " << y << ")";
                            continue;
                        }
                        const BYTE* p = row + 4 * x;
                        EXPECT_BYTES_EQ(
                            std::vector<BYTE>(p, p + 4),
                            (std::vector<BYTE>{widen(v & 31, 5),
                                               widen(v >> 5 & ((1u << greenBits) - 1), greenBits),
                                               widen(v >> (5 + greenBits) & 31, 5), 0xFF}))
                            << "(" << x << ", " << y << ")";
                    }
                }
                DllExports::GdipBitmapUnlockBits(bitmap, &data);
                DllExports::GdipDisposeImage(bitmap);
            }
        }
    }
}

struct Hostile {
    const char* name;
    BitmapBuilder::HeaderEdit edit;
    size_t keepBytes;  // 0: the whole file
    Status expected = OutOfMemory;
};

void PrintTo(const Hostile& c, std::ostream* out) {
    *out << c.name << ": an edited 16 x 8 24-bit file";
    if (c.keepBytes)
        *out << " cut to " << c.keepBytes << " bytes";
}

class DecoderRefuses : public StandIn, public ::testing::WithParamInterface<Hostile> {};

TEST_P(DecoderRefuses, WithAStatusAndNoLargeAllocation) {
    const Hostile c = GetParam();
    std::vector<uint8_t> file = BitmapBuilder(16, 8, 24).EditHeaders(c.edit).Build();
    if (c.keepBytes)
        file.resize(c.keepBytes);
    ComPtr<IStream> stream = StreamWithBytes(file);
    host_faults::ResetPeak();
    const size_t before = host_faults::PeakBytes();
    GpBitmap* bitmap = reinterpret_cast<GpBitmap*>(1);
    EXPECT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), c.expected);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_LT(host_faults::PeakBytes() - before, 4096u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecoderRefuses,
    ::testing::Values(
        // Bytes without the signature are no bitmap file at all.
        Hostile{"NotABitmap", [](BITMAPFILEHEADER& f, BITMAPINFOHEADER&) { f.bfType = 0x5A4D; }, 0,
                UnknownImageFormat},
        Hostile{"CoreHeaderAt24Bits",
                [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) {
                    i.biSize = 12;
                    i.biHeight = 24 << 16 | 1;  // the 12-byte header's planes and bit count
                },
                0},
        Hostile{"Header52", [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biSize = 52; }, 0},
        Hostile{"Header64", [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biSize = 64; }, 0},
        Hostile{"TwoBits", [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biBitCount = 2; }, 0},
        Hostile{"EmbeddedPng", [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biCompression = 5; },
                0},
        Hostile{"HugeHeader", [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biSize = 4096; }, 0},
        Hostile{"ZeroWidth", [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biWidth = 0; }, 0},
        Hostile{"NegativeWidth", [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biWidth = -16; },
                0},
        Hostile{"ZeroHeight", [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biHeight = 0; }, 0},
        Hostile{"MinimumHeight",
                [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biHeight = INT32_MIN; }, 0},
        Hostile{"HugeImageShortFile",
                [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) {
                    i.biWidth = 0x7FFFFFFF;
                    i.biHeight = 0x7FFFFFFF;
                },
                0},
        Hostile{"TallerThanTheFile", [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biHeight = 9; },
                0},
        Hostile{"PixelsPastTheEnd",
                [](BITMAPFILEHEADER& f, BITMAPINFOHEADER&) { f.bfOffBits = 0xFFFFFFF0u; }, 0},
        Hostile{"PixelsInsideTheHeader",
                [](BITMAPFILEHEADER& f, BITMAPINFOHEADER&) { f.bfOffBits = 20; }, 0},
        Hostile{"RunLength",
                [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biCompression = BI_RLE8; }, 0},
        Hostile{"ThreeBits", [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biBitCount = 3; }, 0},
        Hostile{"RunLengthAt24Bits",
                [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biCompression = BI_RLE4; }, 0},
        Hostile{"BitFieldsAt24Bits",
                [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biCompression = BI_BITFIELDS; }, 0},
        Hostile{"TruncatedByOneByte", [](BITMAPFILEHEADER&, BITMAPINFOHEADER&) {}, 54 + 48 * 8 - 1},
        Hostile{"OnlyTheFileHeader", [](BITMAPFILEHEADER&, BITMAPINFOHEADER&) {}, 14}),
    test_printers::CaseName());

// Missing, overlapping or impossible masks are refused with OutOfMemory, as Windows refuses
// them; so are 16-bit masks other than 5-5-5 and 5-6-5 and 32-bit masks off byte boundaries,
// of which nothing is recorded.
TEST_F(StandIn, OddBitFieldMasksAreRefused) {
    for (const std::vector<DWORD>& masks :
         std::vector<std::vector<DWORD>>{{0x0F00, 0x00F0, 0x000F},
                                         {0x001F, 0x07E0, 0xF800},
                                         {0, 0, 0},
                                         {0xFFC00000, 0x003FF000, 0x00000FFF},
                                         {0x3FF00000, 0x000FFC00, 0x000003FF},
                                         {0x00FF0000, 0x00FF0000, 0x000000FF},
                                         {0x00FF0000, 0, 0x000000FF},
                                         {0x00FFFF00, 0x0000FF00, 0x000000FF}}) {
        const int bits = masks[0] <= 0xFFFF && masks[1] <= 0xFFFF && masks[2] <= 0xFFFF &&
                                 (masks[0] | masks[1] | masks[2]) != 0
                             ? 16
                             : 32;
        const std::vector<uint8_t> file =
            BitmapBuilder(4, 2, bits).BitFields(masks[0], masks[1], masks[2]).Build();
        ComPtr<IStream> stream = StreamWithBytes(file);
        GpBitmap* bitmap = nullptr;
        EXPECT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), OutOfMemory)
            << bits << "-bit masks " << std::hex << masks[0] << " " << masks[1] << " " << masks[2];
        EXPECT_EQ(bitmap, nullptr);
    }
}

// A palette or pixel data shorter than declared is refused with OutOfMemory, as Windows does.
TEST_F(StandIn, ShortPaletteOrPixelsAreRefused) {
    std::vector<uint8_t> palette = BitmapBuilder(4, 2, 8).Build();
    palette.resize(54 + 4 * 100);  // 256 entries declared
    WriteLe32(palette, 10, 54);    // pixels "inside" what is left, so only the palette is short
    std::vector<uint8_t> lastPad = BitmapBuilder(3, 2, 24).Build();  // rows of 9 + 3 bytes
    lastPad.pop_back();
    for (const auto& [name, file] :
         {std::pair{"palette", palette}, std::pair{"last pad", lastPad}}) {
        ComPtr<IStream> stream = StreamWithBytes(file);
        GpBitmap* bitmap = nullptr;
        EXPECT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), OutOfMemory)
            << name;
        EXPECT_EQ(bitmap, nullptr) << name;
    }
}

// Windows decodes the 40- and 56-byte revisions, V4 and V5, finding the palette at
// 14 + biSize, and refuses the 52- and 64-byte ones with OutOfMemory.
TEST_F(StandIn, InfoHeaderRevisions) {
    for (DWORD bytes : {40u, 52u, 56u, 64u, 108u, 124u}) {
        const std::vector<uint8_t> file = BitmapBuilder(3, 2, 4)
                                              .InfoHeaderSize(bytes)
                                              .Palette({{1, 2, 3, 0}, {40, 50, 60, 0}})
                                              .Pixel(1, 0, 1)
                                              .Build();
        ComPtr<IStream> stream = StreamWithBytes(file);
        GpBitmap* bitmap = nullptr;
        const Status status = DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap);
        if (bytes == 52 || bytes == 64) {
            EXPECT_EQ(status, OutOfMemory) << bytes;
            EXPECT_EQ(bitmap, nullptr) << bytes;
            continue;
        }
        ASSERT_EQ(status, Ok) << bytes;
        INT size = 0;
        ASSERT_EQ(DllExports::GdipGetImagePaletteSize(bitmap, &size), Ok);
        std::vector<BYTE> block(static_cast<size_t>(size));
        auto* palette = reinterpret_cast<ColorPalette*>(block.data());
        ASSERT_EQ(DllExports::GdipGetImagePalette(bitmap, palette, size), Ok);
        ASSERT_EQ(palette->Count, 2u) << bytes;
        EXPECT_EQ(palette->Entries[1], 0xFF3C3228u) << bytes;
        DllExports::GdipDisposeImage(bitmap);
    }
}

// The palette as the platform hands it out (as Wine's answers): 8 bytes of header and 4 per
// entry, never less than the record (12 bytes); a block too small for the entries is refused.
TEST_F(StandIn, PaletteSizeAndContents) {
    struct Case {
        int bits;
        UINT count;
    };
    for (Case c : {Case{1, 2}, Case{8, 256}, Case{24, 0}}) {
        std::vector<RGBQUAD> colours;
        for (UINT i = 0; i < c.count; ++i)
            colours.push_back(RGBQUAD{BYTE(i), BYTE(255 - i), 7, 0});
        BitmapBuilder builder(5, 3, c.bits);
        if (c.bits <= 8)
            builder.Palette(colours);
        ComPtr<IStream> stream = StreamWithBytes(builder.Build());
        GpBitmap* bitmap = nullptr;
        ASSERT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), Ok);
        INT size = 0;
        ASSERT_EQ(DllExports::GdipGetImagePaletteSize(bitmap, &size), Ok);
        EXPECT_EQ(size, static_cast<INT>(8 + 4 * (c.count ? c.count : 1))) << c.bits;
        std::vector<BYTE> block(static_cast<size_t>(size) + 4, 0xCC);
        auto* palette = reinterpret_cast<ColorPalette*>(block.data());
        // Short of the entries: refused; an empty palette needs only the two counts.
        EXPECT_EQ(DllExports::GdipGetImagePalette(bitmap, palette, size - 1),
                  c.count ? InsufficientBuffer : Ok);
        ASSERT_EQ(DllExports::GdipGetImagePalette(bitmap, palette, size), Ok);
        EXPECT_EQ(palette->Count, c.count);
        if (c.count > 0) {
            EXPECT_EQ(palette->Entries[c.count - 1], 0xFF000000u | (7u << 16) |
                                                         ((255u - (c.count - 1)) & 0xFF) << 8 |
                                                         ((c.count - 1) & 0xFF));
        }
        EXPECT_EQ(block[static_cast<size_t>(size)], 0xCC) << "written past the block";
        EXPECT_EQ(DllExports::GdipGetImagePalette(bitmap, nullptr, size), InvalidParameter);
        DllExports::GdipDisposeImage(bitmap);
    }
}

// Run-length files, in either row order, come out as 32-bit bitmaps of their palette's
// colours (what Windows' decoder gives), and keep the file's palette.
struct Widened {
    const char* name;
    int bits;
    bool topDown;
};

void PrintTo(const Widened& c, std::ostream* out) {
    *out << c.name << ": a 23 x 5 " << c.bits << "-bit run-length file"
         << (c.topDown ? ", rows top first" : "");
}

class DecoderWidens : public StandIn, public ::testing::WithParamInterface<Widened> {};

TEST_P(DecoderWidens, IntoThirtyTwoBitsThroughThePalette) {
    const Widened c = GetParam();
    const LONG width = 23, height = 5;
    const UINT entries = 1u << c.bits;
    std::vector<RGBQUAD> colours;
    for (UINT i = 0; i < entries; ++i)
        colours.push_back(RGBQUAD{BYTE(i * 7), BYTE(200 - i), BYTE(i * 3 + 1), 0});
    // Long runs, single pixels and stretches of distinct values, so that every kind of code
    // appears in the run-length data.
    const auto index = [&](LONG x, LONG y) {
        const uint32_t v = x < 8 ? y : x < 12 ? x * 5 + y : (x * 3 + y * 7);
        return v % entries;
    };
    std::vector<uint8_t> file =
        BitmapBuilder(width, height, c.bits).Palette(colours).Fill(index).RunLength().Build();
    // The same codes read as rows top first show the picture upside down.
    if (c.topDown)
        WriteLe32(file, 22, static_cast<uint32_t>(-height));
    ComPtr<IStream> stream = StreamWithBytes(file);
    ASSERT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap_), Ok);
    PixelFormat format = 0;
    DllExports::GdipGetImagePixelFormat(bitmap_, &format);
    EXPECT_EQ(format, PixelFormat32bppRGB);
    INT size = 0;
    ASSERT_EQ(DllExports::GdipGetImagePaletteSize(bitmap_, &size), Ok);
    EXPECT_EQ(size, static_cast<INT>(8 + 4 * entries));
    BitmapData data{};
    ASSERT_EQ(DllExports::GdipBitmapLockBits(bitmap_, nullptr, ImageLockModeRead, format, &data),
              Ok);
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            const BYTE* p = static_cast<const BYTE*>(data.Scan0) + y * data.Stride + 4 * x;
            const RGBQUAD& q = colours[index(x, c.topDown ? height - 1 - y : y)];
            EXPECT_EQ((std::vector<BYTE>{p[0], p[1], p[2], p[3]}),
                      (std::vector<BYTE>{q.rgbBlue, q.rgbGreen, q.rgbRed, 0xFF}))
                << "(" << x << ", " << y << ")";
        }
    }
    DllExports::GdipBitmapUnlockBits(bitmap_, &data);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DecoderWidens,
    ::testing::Values(Widened{"RunLength4", 4, false}, Widened{"RunLength8", 8, false},
                      Widened{"RunLength4TopDown", 4, true}, Widened{"RunLength8TopDown", 8, true}),
    [](const ::testing::TestParamInfo<Widened>& info) { return std::string(info.param.name); });

// Run-length codes that reach past the row, past the last row or past the data are dropped
// where they would land outside the image; what they never reach stays black (zero), never
// what memory held before.
TEST_F(StandIn, RunLengthCodesOutsideTheImageAreDropped) {
    const std::vector<std::vector<BYTE>> codes = {
        {200, 0x11, 0, 0, 3, 0x22, 0, 1},   // a run four times the row
        {0, 2, 250, 250, 4, 0x33, 0, 1},    // a move far past the image, then a run
        {0, 2, 1, 0, 0, 200},               // a literal stretch longer than the data
        {0, 0, 0, 0, 0, 0, 0, 0, 2, 0x44},  // more lines than the image has
        {3},                                // half a code
    };
    for (const std::vector<BYTE>& code : codes) {
        std::vector<uint8_t> file = BitmapBuilder(5, 2, 4).RunLength().Build();
        const size_t offBits = ReadLe32(file, 10);
        file.resize(offBits);
        file.insert(file.end(), code.begin(), code.end());
        WriteLe32(file, 2, static_cast<uint32_t>(file.size()));
        WriteLe32(file, 34, static_cast<uint32_t>(code.size()));
        ComPtr<IStream> stream = StreamWithBytes(file);
        GpBitmap* bitmap = nullptr;
        ASSERT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), Ok)
            << code.size() << " bytes of code";
        BitmapData data{};
        ASSERT_EQ(DllExports::GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead,
                                                 PixelFormat32bppRGB, &data),
                  Ok);
        // Every pixel is either one a code reached (an opaque palette entry) or zero.
        for (LONG y = 0; y < 2; ++y) {
            const BYTE* p = static_cast<BYTE*>(data.Scan0) + y * data.Stride;
            for (LONG x = 0; x < 5; ++x, p += 4)
                EXPECT_TRUE(p[3] == 0xFF || (p[0] | p[1] | p[2] | p[3]) == 0)
                    << code.size() << " bytes of code, pixel (" << x << ", " << y << ")";
        }
        DllExports::GdipBitmapUnlockBits(bitmap, &data);
        DllExports::GdipDisposeImage(bitmap);
    }
}

// A few bytes of run-length code cannot fill a large bitmap: it is refused without the
// allocation.
TEST_F(StandIn, RunLengthTooShortForItsSizeIsRefusedWithoutALargeAllocation) {
    std::vector<uint8_t> file = BitmapBuilder(5, 2, 8).RunLength().Build();
    WriteLe32(file, 18, 20000);  // biWidth
    WriteLe32(file, 22, 20000);  // biHeight: 1.6 GB as 32-bit pixels
    ComPtr<IStream> stream = StreamWithBytes(file);
    host_faults::ResetPeak();
    const size_t before = host_faults::PeakBytes();
    GpBitmap* bitmap = nullptr;
    EXPECT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), OutOfMemory);
    EXPECT_LT(host_faults::PeakBytes() - before, 4096u);
}

// The 12-byte header of the older system: 16-bit sizes, rows bottom-up, a palette of
// three-byte entries, for 1-, 4- and 8-bit files.
TEST_F(StandIn, CoreHeaderIndexedFilesDecodeWithThreeByteEntries) {
    // 2 x 2, 4 bits: 16 entries of 3 bytes; rows of 4 bytes, bottom row first.
    std::vector<uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // file header
                                 12,  0,   0, 0, 2, 0, 2, 0, 1, 0, 4, 0};       // core header
    for (int i = 0; i < 16; ++i) {
        file.push_back(static_cast<uint8_t>(i));  // blue, green, red
        file.push_back(static_cast<uint8_t>(0x10 * i));
        file.push_back(0xEE);
    }
    WriteLe32(file, 10, static_cast<uint32_t>(file.size()));
    file.insert(file.end(), {0x12, 0, 0, 0, 0x34, 0, 0, 0});  // bottom row, then the top row
    WriteLe32(file, 2, static_cast<uint32_t>(file.size()));
    ComPtr<IStream> stream = StreamWithBytes(file);
    ASSERT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap_), Ok);
    PixelFormat format = 0;
    DllExports::GdipGetImagePixelFormat(bitmap_, &format);
    EXPECT_EQ(format, PixelFormat4bppIndexed);
    INT size = 0;
    ASSERT_EQ(DllExports::GdipGetImagePaletteSize(bitmap_, &size), Ok);
    ASSERT_EQ(size, 8 + 16 * 4);
    std::vector<ARGB> record(static_cast<size_t>(size) / 4);
    ASSERT_EQ(DllExports::GdipGetImagePalette(bitmap_,
                                              reinterpret_cast<ColorPalette*>(record.data()), size),
              Ok);
    EXPECT_EQ(record[2 + 3], 0xFFEE3003u);
    BitmapData data{};
    ASSERT_EQ(DllExports::GdipBitmapLockBits(bitmap_, nullptr, ImageLockModeRead, format, &data),
              Ok);
    const BYTE* p = static_cast<BYTE*>(data.Scan0);
    EXPECT_EQ(p[0], 0x34) << "top row";
    EXPECT_EQ(p[data.Stride], 0x12) << "bottom row";
    DllExports::GdipBitmapUnlockBits(bitmap_, &data);
}

TEST_F(StandIn, AFailingStreamGivesGenericErrorAndNoBitmap) {
    const std::vector<uint8_t> file = BitmapBuilder(8, 8, 24).Build();
    // Seeks: to the end, to the beginning, to the pixels; reads: the headers, then rows.
    for (auto [op, calls] : {std::pair{StreamOp::Seek, 3}, std::pair{StreamOp::Read, 9}}) {
        for (int k = 1; k <= calls; ++k) {
            if (bitmap_)
                DllExports::GdipDisposeImage(bitmap_);
            bitmap_ = nullptr;
            ComPtr<FaultyStream> stream = FaultyStream::Create(StreamWithBytes(file).get());
            ASSERT_TRUE(stream);
            stream->FailNth(op, k, static_cast<HRESULT>(0x8003001E));
            EXPECT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap_), GenericError)
                << static_cast<int>(op) << " " << k;
            EXPECT_EQ(bitmap_, nullptr);
        }
    }
}

}  // namespace
