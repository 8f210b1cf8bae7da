// Host only: the colour-matrix path's decoder route (forced here for every kind; plain pages
// in a buffer take the table route, tested in colour_table_route_host_test.cpp) against the host
// GDI+ stand-in's exact pixels, the order of its GDI+ calls, and each GDI+ call failing in
// turn (through the host seam) with the mapped HRESULT, a full clean-up and nothing left
// alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "engine/colour_matrix_path.h"
#include "engine/source_checks.h"
#include "platform/host/fault_injection.h"
#include "platform/host/gdiplus_host.h"
#include "tests/engine/colour_host_fixture.h"
#include "tests/engine/colour_test_helpers.h"
#include "tests/support/adjust_call.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/test_printers.h"

using namespace colour_tests;
using namespace test_bitmaps;
using host_faults::Kind;

namespace {

class ColourPathHost : public ColourHostFixture {
  protected:
    HRESULT Run(const std::vector<uint8_t>& file, RECT region, LONG brightness = 100,
                LONG contrast = 200) {
        out_ = EmptyStream();
        size_ = 0xABCD;
        PageJob page;
        page.destination = out_.get();
        page.adjustment = Adjustment{brightness, contrast};
        page.adjustment.route = ColourRoute::kDecoderWholePage;
        page.header = InfoHeaderOf(file);
        page.view = FileViewOf(file);
        page.region = region;
        page.byteSize = &size_;
        // The entry's check finds the page's kind.
        EXPECT_HR_EQ(CheckSourceKind(page.view, page.header, nullptr, &page.kind), S_OK);
        return AdjustColourBitmap(page);
    }
};

TEST_F(ColourPathHost, PixelsAreExactlyTheTableLevels) {
    const std::vector<uint8_t> file = BitmapBuilder(11, 4, 24).Fill(SteppedRgb).Build();
    ASSERT_HR_EQ(Run(file, Region(0, 0, 11, 4)), S_OK);
    ParsedBitmap parsed;
    std::string error;
    ASSERT_TRUE(ReadBitmap(StreamBytes(out_.get()), &parsed, &error)) << error;
    const ColourMatrixTerms terms = ColourMatrixTermsFor(100, 200);
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 11; ++x) {
            const uint32_t in = SteppedRgb(x, y), got = parsed.PixelAt(x, y);
            for (int shift : {16, 8, 0})
                EXPECT_EQ(static_cast<int>(got >> shift & 0xFF),
                          ExpectedLevel(static_cast<int>(in >> shift & 0xFF), terms));
        }
    }
    ExpectNothingAlive("success");
}

TEST_F(ColourPathHost, CallsGdiplusInOrderAndReleasesSourceBeforeDestination) {
    const std::vector<uint8_t> file = BitmapBuilder(5, 3, 24).Fill(SteppedRgb).Build();
    host_gdiplus::StartCallLog();
    ASSERT_HR_EQ(Run(file, Region(1, 1, 3, 2)), S_OK);
    const std::vector<std::string> expected = {
        "GdiplusStartup", "GdipAlloc", "GdipCreateBitmapFromStreamICM", "GdipGetImagePixelFormat",
        "GdipGetImageHorizontalResolution", "GdipGetImageWidth", "GdipGetImageHeight", "GdipAlloc",
        "GdipCreateBitmapFromScan0", "GdipGetImageGraphicsContext", "GdipCreateImageAttributes",
        "GdipTranslateWorldTransform", "GdipSetImageAttributesColorMatrix",
        "GdipDrawImageRectRectI", "GdipDisposeImageAttributes", "GdipDeleteGraphics",
        // the writer
        "GdipGetImageHeight", "GdipGetImageWidth", "GdipBitmapLockBits", "GdipBitmapUnlockBits",
        // the source, then the destination, then the shutdown
        "GdipDisposeImage", "GdipFree", "GdipDisposeImage", "GdipFree", "GdiplusShutdown"};
    EXPECT_EQ(host_gdiplus::TakeCallLog(), expected);
    ExpectNothingAlive("success");
}

// DecoderRefusal() (engine/page_refusal.h), whatever Status the decoder gives.
const HRESULT kDecoderRefusal = HRESULT_FROM_WIN32(ERROR_UNSUPPORTED_TYPE);

// What each GDI+ call's failure (armed Status: Aborted) makes of the path. Calls whose
// status the path does not examine fail later, or not at all.
const std::map<std::string, HRESULT>& ExpectedWhenFailing(bool oneBit) {
    static const std::map<std::string, HRESULT> colour = {
        {"GdiplusStartup", E_ABORT},
        {"GdipCreateBitmapFromStreamICM", kDecoderRefusal},  // the decoder's answer: a verdict
        {"GdipGetImagePixelFormat", E_INVALIDARG},           // format 0: no destination bitmap
        {"GdipGetImageHorizontalResolution", S_OK},
        {"GdipCreateBitmapFromScan0", E_ABORT},
        {"GdipGetImageWidth", E_ABORT},   // the decoded size: examined before anything else
        {"GdipGetImageHeight", E_ABORT},  // likewise; the writer's reads: see the test
        {"GdipGetImageGraphicsContext", E_ABORT},
        {"GdipCreateImageAttributes", E_INVALIDARG},  // reported by the matrix step
        {"GdipTranslateWorldTransform", E_ABORT},
        {"GdipSetImageAttributesColorMatrix", E_ABORT},
        {"GdipDrawImageRectRectI", E_ABORT},
        {"GdipBitmapLockBits", E_ABORT},
    };
    static const std::map<std::string, HRESULT> mono = {
        {"GdiplusStartup", E_ABORT},
        {"GdipCreateBitmapFromStreamICM", kDecoderRefusal},  // the decoder's answer: a verdict
        {"GdipGetImagePixelFormat", E_NOTIMPL},              // locked in format 0: refused
        {"GdipGetImageHorizontalResolution", S_OK},
        {"GdipGetImageWidth", E_ABORT},  // the decoded size; the writer's reads: see the test
        {"GdipGetImageHeight", E_ABORT},
        {"GdipGetImagePaletteSize", E_ABORT},
        {"GdipGetImagePalette", E_ABORT},
        {"GdipBitmapLockBits", E_ABORT},
    };
    return oneBit ? mono : colour;
}

class ColourPathEachCallFailing : public ColourPathHost,
                                  public ::testing::WithParamInterface<int> {};

TEST_P(ColourPathEachCallFailing, MapsTheStatusAndCleansUpInFull) {
    const int bits = GetParam();
    const std::vector<uint8_t> file =
        BitmapBuilder(6, 4, bits)
            .Fill([&](LONG x, LONG y) { return bits == 1 ? (x + y) & 1u : SteppedRgb(x, y); })
            .Build();
    const RECT region = Region(0, 0, 6, 4);
    host_gdiplus::StartCallLog();
    ASSERT_HR_EQ(Run(file, region), S_OK);
    const std::vector<std::string> calls = host_gdiplus::TakeCallLog();
    ExpectNothingAlive("clean run");

    // The calls the seam can fail, in order: everything but allocation and release.
    std::vector<std::string> failable;
    for (const std::string& call : calls)
        if (call != "GdipAlloc" && call != "GdipFree" && call != "GdipDisposeImage" &&
            call != "GdipDisposeImageAttributes" && call != "GdipDeleteGraphics" &&
            call != "GdipBitmapUnlockBits" && call != "GdiplusShutdown")
            failable.push_back(call);
    ASSERT_FALSE(failable.empty());
    // The decoded size is read first, right after decoding; the second reading of the height
    // and everything after it are the writer's.
    const auto firstHeight = std::find(failable.begin(), failable.end(), "GdipGetImageHeight");
    ASSERT_NE(firstHeight, failable.end());
    const auto writerHeight = std::find(firstHeight + 1, failable.end(), "GdipGetImageHeight");
    ASSERT_NE(writerHeight, failable.end());
    const size_t writerFrom = static_cast<size_t>(writerHeight - failable.begin()) + 1;

    for (size_t k = 1; k <= failable.size(); ++k) {
        const std::string& call = failable[k - 1];
        const std::string where = "call " + std::to_string(k) + " " + call;
        host_faults::FailNth(Kind::GdiplusCall, static_cast<int>(k), Gdiplus::Aborted);
        const HRESULT hr = Run(file, region);
        host_faults::Reset();
        const auto& table = ExpectedWhenFailing(bits == 1);
        const auto expected = table.find(call);
        ASSERT_NE(expected, table.end()) << where;
        // A failed width or height read in the writer empties the lock rectangle. Every
        // failure here comes before the writing, so the byte size is not touched.
        const bool writerRan = k >= writerFrom;
        const bool sizeRead = call == "GdipGetImageWidth" || call == "GdipGetImageHeight";
        EXPECT_HR_EQ(hr, writerRan && sizeRead ? E_INVALIDARG : expected->second) << where;
        if (FAILED(hr)) {
            EXPECT_EQ(size_, 0xABCDu) << where;
            EXPECT_EQ(StreamSize(out_.get()), 0u) << where;
        }
        ExpectNothingAlive(where);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, ColourPathEachCallFailing, ::testing::Values(24, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Bits" + std::to_string(info.param);
                         });

TEST_F(ColourPathHost, NoWrapperMemoryGivesOutOfMemoryAndCleansUp) {
    const std::vector<uint8_t> file = BitmapBuilder(4, 4, 24).Fill(SteppedRgb).Build();
    for (int k : {1, 2}) {
        host_faults::FailNth(Kind::GdipAlloc, k);
        EXPECT_HR_EQ(Run(file, Region(0, 0, 4, 4)), E_OUTOFMEMORY) << k;
        host_faults::Reset();
        EXPECT_EQ(StreamSize(out_.get()), 0u);
        ExpectNothingAlive("GdipAlloc " + std::to_string(k));
    }
}

TEST_F(ColourPathHost, Win32ErrorWithoutALastErrorIsAFailure) {
    const std::vector<uint8_t> file = BitmapBuilder(4, 4, 24).Fill(SteppedRgb).Build();
    // The drawing is the 12th call the seam counts.
    SetLastError(0);
    host_faults::FailNth(Kind::GdiplusCall, 12, Gdiplus::Win32Error);
    host_gdiplus::StartCallLog();
    EXPECT_HR_EQ(Run(file, Region(0, 0, 4, 4)), E_FAIL);
    host_faults::Reset();
    const std::vector<std::string> calls = host_gdiplus::TakeCallLog();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "GdipDrawImageRectRectI"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "GdipBitmapLockBits"), calls.end());
    EXPECT_EQ(StreamSize(out_.get()), 0u);
    ExpectNothingAlive("Win32Error");
    SetLastError(0);
}

// Kinds the engine does not adjust are refused before GDI+ is started or the file decoded,
// and nothing is written or told.
TEST_F(ColourPathHost, RefusedKindsNeverReachTheDecoder) {
    struct Case {
        const char* name;
        int bits;
        DWORD compression;
    };
    const Case cases[] = {{"4-bit", 4, BI_RGB},
                          {"2-bit", 2, BI_RGB},
                          {"1-bit run-length", 1, BI_RLE8},
                          {"24-bit unknown compression", 24, 0x1234}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file =
            BitmapBuilder(5, 3, c.bits)
                .Fill([](LONG x, LONG y) { return (x + y) % 2u; })
                .EditHeaders([&](BITMAPFILEHEADER&, BITMAPINFOHEADER& info) {
                    info.biCompression = c.compression;
                })
                .Build();
        ComPtr<IStream> in = StreamWithBytes(file);
        out_ = EmptyStream();
        size_ = 0xABCD;
        host_gdiplus::StartCallLog();
        EXPECT_HR_EQ(AdjustBitmapStreamCode(in.get(), out_.get(), {100, 200}, &size_),
                     HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT));
        EXPECT_TRUE(host_gdiplus::TakeCallLog().empty());
        EXPECT_EQ(size_, 0xABCDu);
        EXPECT_EQ(StreamSize(out_.get()), 0u);
        in.reset();
        ExpectNothingAlive(c.name);
    }
}

// Neutral settings (gain 1, offset 0.00001) leave every level as it was: 32-bit pixels; 16-bit
// pixels as Windows' decoder gives them (32 bits, each channel widened by repeating its top
// bits, written as 32-bit BI_RGB); and 16-bit pixels kept in their 5-5-5 or 5-6-5 format, as
// Wine's decoder keeps 5-5-5 (the stand-in's seam), written in the source's encoding.
TEST_F(ColourPathHost, ThirtyTwoBitsAndSixteenBitsDrawExactly) {
    struct Case {
        const char* name;
        int bits;
        bool sixFiveSix;
        bool keepSixteenBit;
    };
    const auto widen = [](uint32_t v, int bits) { return v << (8 - bits) | v >> (2 * bits - 8); };
    for (const Case c : {Case{"32-bit", 32, false, false}, Case{"5-5-5 widened", 16, false, false},
                         Case{"5-6-5 widened", 16, true, false},
                         Case{"5-5-5 kept", 16, false, true}, Case{"5-6-5 kept", 16, true, true}}) {
        SCOPED_TRACE(c.name);
        const uint32_t mask16 = c.sixFiveSix ? 0xFFFF : 0x7FFF;
        const auto stored = [&](LONG x, LONG y) {
            return c.bits == 32 ? SteppedRgb(x, y)
                                : static_cast<uint32_t>(x * 1000 + y * 77) & mask16;
        };
        BitmapBuilder builder(3, 2, c.bits);
        if (c.sixFiveSix)
            builder.BitFields(0xF800, 0x07E0, 0x001F);
        const std::vector<uint8_t> file = builder.Fill(stored).Build();
        host_gdiplus::KeepSixteenBitFormatsForTests(c.keepSixteenBit);
        const HRESULT hr = Run(file, Region(0, 0, 3, 2), 0, 0);
        host_gdiplus::KeepSixteenBitFormatsForTests(false);
        ASSERT_HR_EQ(hr, S_OK);
        ParsedBitmap parsed;
        std::string error;
        ASSERT_TRUE(ReadBitmap(StreamBytes(out_.get()), &parsed, &error)) << error;
        const bool wide = c.bits == 32 || !c.keepSixteenBit;
        EXPECT_EQ(parsed.info.biBitCount, wide ? 32 : 16);
        EXPECT_EQ(parsed.info.biCompression, c.keepSixteenBit && c.sixFiveSix
                                                 ? static_cast<DWORD>(BI_BITFIELDS)
                                                 : static_cast<DWORD>(BI_RGB));
        for (LONG y = 0; y < 2; ++y) {
            for (LONG x = 0; x < 3; ++x) {
                const uint32_t v = stored(x, y);
                uint32_t expected = v;
                if (c.bits == 16 && !c.keepSixteenBit) {
                    const int greenBits = c.sixFiveSix ? 6 : 5;
                    expected = widen(v >> (5 + greenBits) & 31, 5) << 16 |
                               widen(v >> 5 & ((1u << greenBits) - 1), greenBits) << 8 |
                               widen(v & 31, 5);
                }
                EXPECT_EQ(parsed.PixelAt(x, y) & (wide ? 0xFFFFFFu : mask16), expected)
                    << "at " << x << "," << y;
            }
        }
        ExpectNothingAlive(c.name);
    }
}

}  // namespace
