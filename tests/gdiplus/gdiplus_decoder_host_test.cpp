// The host GDI+ stand-in's bitmap decoder: every depth it decodes, in both row orders, from
// the stream's beginning; and the hostile or truncated files it refuses, without a large
// allocation and without reading outside the file.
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
                                           Format{"16bit", 16, PixelFormat16bppRGB555, 0x7FFF},
                                           Format{"24bit", 24, PixelFormat24bppRGB, 0xFFFFFF},
                                           Format{"32bit", 32, PixelFormat32bppRGB, 0xFFFFFFFF}),
                         test_printers::CaseName());

// Red in the low byte, blue in the third: top-down rows are reordered (as the platform's
// decoder does), bottom-up ones refused (the platform's decoder faults on them).
TEST_F(StandIn, ThirtyTwoBitMasksInAnotherOrderAreReorderedTopDownOnly) {
    {
        const std::vector<uint8_t> bottomUp =
            BitmapBuilder(2, 1, 32).BitFields(0x000000FF, 0x0000FF00, 0x00FF0000).Build();
        ComPtr<IStream> stream = StreamWithBytes(bottomUp);
        GpBitmap* bitmap = nullptr;
        EXPECT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), GenericError);
        EXPECT_EQ(bitmap, nullptr);
    }
    const std::vector<uint8_t> file = BitmapBuilder(2, 1, 32)
                                          .TopDown()
                                          .BitFields(0x000000FF, 0x0000FF00, 0x00FF0000)
                                          .Pixel(0, 0, 0x00332211)
                                          .Pixel(1, 0, 0x00CCBBAA)
                                          .Build();
    ComPtr<IStream> stream = StreamWithBytes(file);
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), Ok);
    BitmapData data{};
    ASSERT_EQ(DllExports::GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead,
                                             PixelFormat32bppRGB, &data),
              Ok);
    const BYTE* p = static_cast<BYTE*>(data.Scan0);
    EXPECT_BYTES_EQ(std::vector<BYTE>(p, p + 8),
                    (std::vector<BYTE>{0x33, 0x22, 0x11, 0xFF, 0xCC, 0xBB, 0xAA, 0xFF}));
    DllExports::GdipBitmapUnlockBits(bitmap, &data);
    DllExports::GdipDisposeImage(bitmap);
}

struct Hostile {
    const char* name;
    BitmapBuilder::HeaderEdit edit;
    size_t keepBytes;  // 0: the whole file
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
    EXPECT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), UnknownImageFormat);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_LT(host_faults::PeakBytes() - before, 4096u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecoderRefuses,
    ::testing::Values(
        Hostile{"NotABitmap", [](BITMAPFILEHEADER& f, BITMAPINFOHEADER&) { f.bfType = 0x5A4D; }, 0},
        Hostile{"CoreHeader", [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biSize = 12; }, 0},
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

// As the platform's decoder: masks it does not take give GenericError, not a format error.
TEST_F(StandIn, OddBitFieldMasksAreRefused) {
    for (const std::vector<DWORD>& masks :
         std::vector<std::vector<DWORD>>{{0x0F00, 0x00F0, 0x000F},
                                         {0xFFC00000, 0x003FF000, 0x00000FFF},
                                         {0xFF000000, 0x00FF0000, 0x0000FF00},
                                         {0x0000FF00, 0x000000FF, 0x00FF0000}}) {
        const int bits = masks[0] <= 0xFFFF ? 16 : 32;
        const std::vector<uint8_t> file =
            BitmapBuilder(4, 2, bits).BitFields(masks[0], masks[1], masks[2]).Build();
        ComPtr<IStream> stream = StreamWithBytes(file);
        GpBitmap* bitmap = nullptr;
        EXPECT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), GenericError)
            << std::hex << masks[0] << " " << masks[1] << " " << masks[2];
        EXPECT_EQ(bitmap, nullptr);
    }
}

// The 52- and 56-byte revisions are refused, as the platform's decoder refuses them; the
// other revisions find the palette at 14 + biSize.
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
        if (bytes == 52 || bytes == 56) {
            EXPECT_EQ(status, GenericError) << bytes;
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

// 2-bit and run-length files come out as 32-bit bitmaps of their palette's colours (what the
// platform's decoder gives), and keep the file's palette.
struct Widened {
    const char* name;
    int bits;
    bool runLength;
};

void PrintTo(const Widened& c, std::ostream* out) {
    *out << c.name << ": a 23 x 5 " << c.bits << "-bit file"
         << (c.runLength ? ", run-length encoded" : "");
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
    BitmapBuilder builder(width, height, c.bits);
    builder.Palette(colours).Fill(index);
    if (c.runLength)
        builder.RunLength();
    ComPtr<IStream> stream = StreamWithBytes(builder.Build());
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
            const RGBQUAD& q = colours[index(x, y)];
            EXPECT_EQ((std::vector<BYTE>{p[0], p[1], p[2], p[3]}),
                      (std::vector<BYTE>{q.rgbBlue, q.rgbGreen, q.rgbRed, 0xFF}))
                << "(" << x << ", " << y << ")";
        }
    }
    DllExports::GdipBitmapUnlockBits(bitmap_, &data);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecoderWidens,
                         ::testing::Values(Widened{"TwoBits", 2, false},
                                           Widened{"RunLength4", 4, true},
                                           Widened{"RunLength8", 8, true}),
                         [](const ::testing::TestParamInfo<Widened>& info) {
                             return std::string(info.param.name);
                         });

// Run-length codes that reach past the row, past the last row or past the data are dropped
// where they would land outside the image; what they never reach stays black.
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
    EXPECT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), UnknownImageFormat);
    EXPECT_LT(host_faults::PeakBytes() - before, 4096u);
}

// Top-down rows cannot be run-length coded: such a file describes nothing.
TEST_F(StandIn, TopDownRunLengthIsRefused) {
    std::vector<uint8_t> file = BitmapBuilder(5, 2, 4).RunLength().Build();
    WriteLe32(file, 22, static_cast<uint32_t>(-2));
    ComPtr<IStream> stream = StreamWithBytes(file);
    GpBitmap* bitmap = nullptr;
    EXPECT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), UnknownImageFormat);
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
