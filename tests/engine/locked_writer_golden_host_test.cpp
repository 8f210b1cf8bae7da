// The files written for sources whose format the writers keep (40-byte info header; 8-, 24-
// and 32-bit BI_RGB, 1-bit black and white, 16-bit 5-5-5 and 5-6-5, 32-bit 8-8-8 bit fields)
// are pinned byte for byte: a checksum of each whole output, captured before the writer
// described the locked format itself. Host only: the checksums hold the host stand-in's exact
// colours (under Wine the platform rounds its own way). The 16-bit cases run with the
// stand-in's decoder keeping 16-bit formats, as Wine's does for 5-5-5 (Windows' decoder gives
// 32 bits for 16-bit files), so that the writer's 16-bit output stays pinned.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <ostream>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "platform/host/gdiplus_host.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

using namespace test_bitmaps;

namespace {

// A value of every bit pattern across the image, stable from run to run.
uint32_t GoldenMix(LONG x, LONG y) {
    uint32_t v = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    return v ^ v >> 12;
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 0x100000001B3ull;
    return hash;
}

struct GoldenCase {
    const char* name;
    std::function<std::vector<uint8_t>()> source;
    LONG brightness, contrast;
    LONG cropLeft, cropTop, cropWidth, cropHeight;
    ULONG64 size;                 // the file's length and the reported byte size
    uint64_t checksum;            // FNV-1a of the whole file
    bool keepSixteenBit = false;  // the decoder keeps 16-bit files in their 16-bit formats
};

std::vector<uint8_t> GoldenColour(LONG width, LONG height, int bits, bool topDown = false) {
    return BitmapBuilder(width, height, bits)
        .TopDown(topDown)
        .Resolution(11811, 11811)
        .Fill([](LONG x, LONG y) { return GoldenMix(x, y) & 0x00FFFFFF; })
        .Build();
}

std::vector<uint8_t> GoldenSixteen(LONG width, LONG height, bool rgb565) {
    BitmapBuilder builder(width, height, 16);
    if (rgb565)
        builder.BitFields(0xF800, 0x07E0, 0x001F);
    return builder.Resolution(3780, 3780)
        .Fill([rgb565](LONG x, LONG y) { return GoldenMix(x, y) & (rgb565 ? 0xFFFFu : 0x7FFFu); })
        .Build();
}

std::vector<uint8_t> GoldenOneBit(LONG width, LONG height) {
    return BitmapBuilder(width, height, 1)
        .Resolution(11811, 11811)
        .Fill([](LONG x, LONG y) { return GoldenMix(x, y) & 1; })
        .Build();
}

std::vector<GoldenCase> GoldenCases() {
    return {
        {"Rgb24Whole", [] { return GoldenColour(101, 37, 24); }, 150, 300, 0, 0, 0, 0, 11302,
         0xcd269c763185f969ull},
        {"Rgb24Neutral", [] { return GoldenColour(64, 20, 24); }, 0, 0, 0, 0, 0, 0, 3894,
         0x3ea1c00e345249a7ull},
        {"Rgb24TopDownStrong", [] { return GoldenColour(33, 17, 24, true); }, -200, 500, 0, 0, 0, 0,
         1754, 0xce0e55fee2c83829ull},
        {"Rgb24CropInside", [] { return GoldenColour(101, 37, 24); }, 150, 300, 5, 3, 40, 20, 2454,
         0xf771c57157a7a34eull},
        {"Rgb24CropPastTheEdge", [] { return GoldenColour(101, 37, 24); }, -300, -200, 90, 30, 40,
         20, 2454, 0x6bf8a4e0b0ccd832ull},
        {"Rgb32Whole", [] { return GoldenColour(50, 21, 32); }, 150, 300, 0, 0, 0, 0, 4254,
         0x15e80cdb723b8205ull},
        {"Rgb32Crop", [] { return GoldenColour(50, 21, 32); }, 400, 800, 7, 2, 30, 11, 1374,
         0xcc9f82d0ef77e1c7ull},
        {"Grey8Whole",
         [] { return GreyBitmap(101, 37, [](LONG x, LONG y) { return GoldenMix(x, y) & 0xFF; }); },
         150, 300, 0, 0, 0, 0, 4926, 0x5d9ace2f9f697366ull},
        {"Grey8TopDownCrop",
         [] {
             return GreyBitmap(
                 64, 30, [](LONG x, LONG y) { return GoldenMix(x, y) >> 8 & 0xFF; }, true);
         },
         -100, 200, 10, 5, 20, 10, 1278, 0x53e7d24cabf54c31ull},
        {"OneBitBlackAndWhite", [] { return GoldenOneBit(45, 13); }, 150, 300, 0, 0, 0, 0, 166,
         0xca4a4f7e56a7a73bull},
        {"OneBitCrop", [] { return GoldenOneBit(45, 13); }, 150, 300, 3, 2, 30, 7, 90,
         0xdfae4683a6ea6f01ull},
        {"Rgb555", [] { return GoldenSixteen(29, 11, false); }, 150, 300, 0, 0, 0, 0, 714,
         0x15c736f81936b08eull, true},
        {"Rgb565", [] { return GoldenSixteen(29, 11, true); }, 150, 300, 0, 0, 0, 0, 726,
         0x6cb96905c67600e2ull, true},
        {"Rgb32BitFields888",
         [] {
             return BitmapBuilder(23, 9, 32)
                 .BitFields(0xFF0000, 0xFF00, 0xFF)
                 .Fill([](LONG x, LONG y) { return GoldenMix(x, y) & 0x00FFFFFF; })
                 .Build();
         },
         150, 300, 0, 0, 0, 0, 894, 0xe93c540d8a5961e7ull},
    };
}

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

class LockedWriterGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(LockedWriterGolden, OutputIsByteForByteAsBefore) {
    const GoldenCase& c = GetParam();
    ComPtr<IStream> in = StreamWithBytes(c.source());
    ComPtr<IStream> out = EmptyStream();
    ULONG64 size = 0;
    host_gdiplus::KeepSixteenBitFormatsForTests(c.keepSixteenBit);
    Adjustment adjustment{
        c.brightness, c.contrast, {c.cropLeft, c.cropTop, c.cropWidth, c.cropHeight}};
    // The locked writer's output: plain pages in a buffer read in place would take the table
    // route, whose golden files are in colour_table_route_test.cpp.
    adjustment.route = ColourRoute::kDecoderWholePage;
    const HRESULT hr = AdjustBitmapStreamCode(in.get(), out.get(), adjustment, &size);
    host_gdiplus::KeepSixteenBitFormatsForTests(false);
    ASSERT_HR_EQ(hr, S_OK) << c.name;
    const std::vector<uint8_t> file = StreamBytes(out.get());
    char got[32];
    std::snprintf(got, sizeof(got), "0x%016" PRIx64, Fnv1a(file));
    char want[32];
    std::snprintf(want, sizeof(want), "0x%016" PRIx64, c.checksum);
    EXPECT_EQ(file.size(), c.size) << c.name;
    EXPECT_EQ(size, c.size) << c.name;
    EXPECT_STREQ(got, want) << c.name << ": checksum of the whole file";
}

INSTANTIATE_TEST_SUITE_P(Sources, LockedWriterGolden, ::testing::ValuesIn(GoldenCases()),
                         test_printers::CaseName());

}  // namespace
