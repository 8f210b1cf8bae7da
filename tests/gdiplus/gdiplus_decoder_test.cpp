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
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

using namespace Gdiplus;
using namespace test_bitmaps;

namespace {

// Feeds bitmap files built in memory to the decoder through streams and checks the status, the
// bitmap and the number of objects left alive. The fixture brackets each test with a startup and
// shutdown, so a leaked image or startup fails the test that caused it. Accepted files go through
// a lock, and their pixels are compared with a separate parse of the same bytes or with literal
// values. Refused files must give UnknownImageFormat, while a stream that fails must give
// GenericError. Tests that keep a bitmap in a local dispose of it themselves; one stored in the
// fixture is released on the way out, before shutdown.
class StandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        host_faults::Reset();
        GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    }
    void TearDown() override {
        if (bitmap_)
            DllExports::GdipDisposeImage(bitmap_);
        GdiplusShutdown(token_);
        host_faults::Reset();
        EXPECT_EQ(host_gdiplus::Live().images, 0);
        EXPECT_EQ(host_gdiplus::Live().startups, 0);
    }
    ULONG_PTR token_ = 0;
    GpBitmap* bitmap_ = nullptr;  // disposed of before the check in TearDown
};

// One depth to decode. The mask is the largest pixel value that depth can hold here, and the test
// cuts its generated values down with it.
struct Format {
    const char* name;
    int bits;
    PixelFormat format;
    uint32_t mask;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the type. The decimal and lower-case flags are put back because the stream belongs to the
// caller.
void PrintTo(const Format& f, std::ostream* out) {
    *out << f.name << ": " << f.bits << "-bit file, pixel format 0x" << std::hex << std::uppercase
         << f.format << ", values up to 0x" << f.mask << std::dec << std::nouppercase;
}

class Decoder : public StandIn, public ::testing::WithParamInterface<Format> {};

TEST_P(Decoder, DecodesRowsTopFirstInTheFilesOwnLayout) {
    const Format f = GetParam();
    for (bool topDown : {false, true}) {
        // Gives a pattern that shows up misplaced rows. Both multipliers are odd, so even at 1 bit
        // the value is (x + y) & 1, a checkerboard; flipping four rows turns y into 3 - y, which
        // changes every pixel.
        const auto value = [&](LONG x, LONG y) {
            return (static_cast<uint32_t>(x) * 0x9E3779B1u + y * 0x85EBCA77u) & f.mask;
        };
        // The two resolutions differ so that swapped axes would be noticed: 11811 pixels per metre
        // times 0.0254 is about 300 dpi, while 3780 is about 96.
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
        // Locking in the bitmap's own format asks for no conversion, so the bytes can be compared
        // directly with the file's rows.
        ASSERT_EQ(DllExports::GdipBitmapLockBits(bitmap, &whole, ImageLockModeRead, format, &data),
                  Ok);
        // Nine pixels never fill a whole number of four-byte units below 32 bits: at 24 bits, 27
        // bytes become 28. The cast also makes a negative stride fail, since it would turn into a
        // huge value. The row comparison below covers the padding too.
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

TEST_F(StandIn, ThirtyTwoBitMasksInAnotherOrderAreReordered) {
    // Red in the low byte, blue in the third.
    const std::vector<uint8_t> file = BitmapBuilder(2, 1, 32)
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
    // Locked pixels lie in memory as blue, green, red and a fourth byte. The first pixel,
    // 0x00332211, has red 0x11 and blue 0x33 under these masks, so it reads 33 22 11. The fourth
    // byte is expected to be FF although the file holds zero there.
    EXPECT_BYTES_EQ(std::vector<BYTE>(p, p + 8),
                    (std::vector<BYTE>{0x33, 0x22, 0x11, 0xFF, 0xCC, 0xBB, 0xAA, 0xFF}));
    DllExports::GdipBitmapUnlockBits(bitmap, &data);
    DllExports::GdipDisposeImage(bitmap);
}

// One way to spoil a valid file: the edit changes its headers, then the file may be cut short.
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
    // The stream already exists at this point, so its setup is left out and the difference
    // measures only what decoding adds to the peak.
    host_faults::ResetPeak();
    const size_t before = host_faults::PeakBytes();
    // A non-null start value proves that the call itself clears the output when it fails.
    GpBitmap* bitmap = reinterpret_cast<GpBitmap*>(1);
    EXPECT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), UnknownImageFormat);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_LT(host_faults::PeakBytes() - before, 4096u);
}

// The unedited file has 54 bytes of headers and eight rows of 48 bytes, 438 in all. Hence a ninth
// row would need 486 bytes, and cutting one byte leaves 437. INT32_MIN is tried as a height
// because a negative height means top-down rows and this one has no positive counterpart.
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
                    // At 24 bits these sizes need about 1.4e19 bytes, beyond a signed 64-bit
                    // integer, so a size check that multiplies carelessly could wrap and accept
                    // the file.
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
        Hostile{"TwoBits", [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biBitCount = 2; }, 0},
        Hostile{"BitFieldsAt24Bits",
                [](BITMAPFILEHEADER&, BITMAPINFOHEADER& i) { i.biCompression = BI_BITFIELDS; }, 0},
        Hostile{"TruncatedByOneByte", [](BITMAPFILEHEADER&, BITMAPINFOHEADER&) {}, 54 + 48 * 8 - 1},
        Hostile{"OnlyTheFileHeader", [](BITMAPFILEHEADER&, BITMAPINFOHEADER&) {}, 14}),
    test_printers::CaseName());

// The masks are contiguous and do not overlap, but split the pixel 4-4-4 and 10-10-12, which the
// decoder must turn down.
TEST_F(StandIn, OddBitFieldMasksAreRefused) {
    for (const std::vector<DWORD>& masks : std::vector<std::vector<DWORD>>{
             {0x0F00, 0x00F0, 0x000F}, {0xFFC00000, 0x003FF000, 0x00000FFF}}) {
        // The depth follows from the red mask: 0x0F00 fits in 16 bits, 0xFFC00000 needs 32.
        const int bits = masks[0] <= 0xFFFF ? 16 : 32;
        const std::vector<uint8_t> file =
            BitmapBuilder(4, 2, bits).BitFields(masks[0], masks[1], masks[2]).Build();
        ComPtr<IStream> stream = StreamWithBytes(file);
        GpBitmap* bitmap = nullptr;
        EXPECT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap), UnknownImageFormat)
            << bits;
    }
}

TEST_F(StandIn, AFailingStreamGivesGenericErrorAndNoBitmap) {
    const std::vector<uint8_t> file = BitmapBuilder(8, 8, 24).Build();
    // Seeks: to the end, to the beginning, to the pixels; reads: the headers, then rows.
    for (auto [op, calls] : {std::pair{StreamOp::Seek, 3}, std::pair{StreamOp::Read, 9}}) {
        // Each pass fails one later call. The nine reads are one for the headers and one for each
        // of the eight rows, so a decoder that made fewer calls would never meet the last fault
        // and would return Ok, failing the test.
        for (int k = 1; k <= calls; ++k) {
            // Only an unexpected success leaves a bitmap here. It is released before the pointer
            // is cleared, and one from the final pass is left to TearDown.
            if (bitmap_)
                DllExports::GdipDisposeImage(bitmap_);
            bitmap_ = nullptr;
            // A new wrapper for each pass starts the call count afresh and puts the stream back in
            // its initial state.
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
