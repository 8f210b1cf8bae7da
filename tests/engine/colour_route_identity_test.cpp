// The colour path's two routes write the same bytes: every adjusted kind and several crops,
// once through the decoder (the page decoded and drawn whole, forced) and once as the filter's
// buffer gives it (plain pages drawn from the buffer in bands), into fresh destinations. The
// pages are taller than one band, so the banded route draws several. Both builds: under Wine
// the platform's own GDI+ decodes and draws both routes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/adjust_bitmap_stream.h"
#include "engine/plain_colour_page.h"
#include "platform/memory_stream.h"
#include "tests/engine/colour_test_helpers.h"
#include "tests/support/malformed_bitmaps.h"
#include "tests/support/test_printers.h"

using namespace colour_tests;
using namespace test_bitmaps;

namespace {

constexpr LONG kWidth = 37;  // 24 bits: 111 bytes a row, one byte of padding
constexpr LONG kRows = 100;  // several bands of at least 16 rows

uint32_t Colour(LONG x, LONG y) {
    const uint32_t r = (x * 37 + y * 11) % 256, g = (x * 5 + y * 71) % 256,
                   b = (255 - x * 29 - y * 3 + 512) % 256;
    return r << 16 | g << 8 | b;
}

// A 32-bit value whose fourth byte varies too, so that what each route makes of it shows.
uint32_t WithFourthByte(LONG x, LONG y) {
    return static_cast<uint32_t>((x * 13 + y * 7) % 256) << 24 | Colour(x, y);
}

struct Kind {
    const char* name;
    std::vector<uint8_t> file;
    bool plain;  // drawn from the buffer in bands
};

std::vector<Kind> Kinds() {
    auto rgb24 = [] { return BitmapBuilder(kWidth, kRows, 24).Fill(Colour); };
    auto rgb32 = [] { return BitmapBuilder(kWidth, kRows, 32).Fill(WithFourthByte); };
    std::vector<RGBQUAD> hint(5);
    for (size_t i = 0; i < hint.size(); ++i)
        hint[i] = RGBQUAD{static_cast<BYTE>(i * 40), 7, 200, 0};
    return {
        {"rgb24", rgb24().Resolution(11811, 11811).Build(), true},
        {"rgb24_top_down", rgb24().TopDown().Build(), true},
        {"rgb24_v4", rgb24().InfoHeaderSize(108).Resolution(2835, 2835).Build(), true},
        {"rgb24_v5_top_down", rgb24().InfoHeaderSize(124).TopDown().Build(), true},
        {"rgb24_palette_hint", rgb24().Palette(hint).Resolution(3779, 3780).Build(), true},
        {"rgb24_no_resolution", rgb24().Resolution(0, 0).Build(), true},
        {"rgb32", rgb32().Build(), true},
        {"rgb32_top_down", rgb32().TopDown().Build(), true},
        {"rgb32_bit_fields", rgb32().BitFields(0x00FF0000, 0x0000FF00, 0x000000FF).Build(), true},
        {"rgb32_bit_fields_alpha",
         rgb32().BitFields(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000).Build(), true},
        {"rgb32_v5_bit_fields_top_down",
         rgb32()
             .InfoHeaderSize(124)
             .BitFields(0x00FF0000, 0x0000FF00, 0x000000FF)
             .TopDown()
             .Build(),
         true},
        // Decoder route in both runs: kinds the buffer is not drawn from.
        {"rgb16_555",
         BitmapBuilder(kWidth, kRows, 16)
             .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 900 + y * 31) & 0x7FFF; })
             .Build(),
         false},
        {"rgb16_565",
         BitmapBuilder(kWidth, kRows, 16)
             .BitFields(0xF800, 0x07E0, 0x001F)
             .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 1800 + y * 61) & 0xFFFF; })
             .Build(),
         false},
        {"mono",
         BitmapBuilder(kWidth, kRows, 1)
             .Fill([](LONG x, LONG y) { return static_cast<uint32_t>((x * y + x) % 3 == 0); })
             .Build(),
         false},
    };
}

struct NamedCrop {
    const char* name;
    Crop crop;  // 0 x 0 is the whole image
};

const NamedCrop kCrops[] = {
    {"whole", {0, 0, 0, 0}},
    {"inside", {3, 5, 20, 61}},
    {"one_row", {4, 50, 30, 1}},
    {"past_right_and_bottom", {30, 80, 20, 40}},
    {"before_left_and_top", {-4, -6, 15, 30}},
    {"around_the_page", {-2, -3, 100, 200}},
};

struct Setting {
    LONG brightness, contrast;
};
const Setting kSettings[] = {{150, 300}, {-200, 100}, {0, 0}};

struct Outcome {
    HRESULT hr = E_FAIL;
    ULONG64 size = 0;
    std::vector<uint8_t> bytes;
};

// The source as the filter's buffer holds it: the project's memory stream, read in place.
Outcome Adjust(const std::vector<uint8_t>& file, const NamedCrop& crop, const Setting& setting,
               ColourRoute route = ColourRoute::kAutomatic) {
    Outcome outcome;
    ComPtr<IStream> in;
    EXPECT_HR_EQ(CreateMemoryStream(in.put()), S_OK);
    ULONG written = 0;
    EXPECT_HR_EQ(in->Write(file.data(), static_cast<ULONG>(file.size()), &written), S_OK);
    ComPtr<IStream> out = EmptyStream();
    if (!in || !out)
        return outcome;
    Adjustment adjustment{setting.brightness, setting.contrast, crop.crop};
    adjustment.route = route;
    outcome.hr = AdjustBitmapStream(in.get(), out.get(), adjustment, &outcome.size);
    outcome.bytes = StreamBytes(out.get());
    return outcome;
}

class ColourRouteIdentity : public GdiplusStarted {};

TEST_F(ColourRouteIdentity, BothRoutesWriteTheSameBytes) {
    for (const Kind& kind : Kinds()) {
        for (const NamedCrop& crop : kCrops) {
            for (const Setting& setting : kSettings) {
                const std::string where = std::string(kind.name) + ", crop " + crop.name +
                                          ", brightness " + std::to_string(setting.brightness) +
                                          ", contrast " + std::to_string(setting.contrast);
                SCOPED_TRACE(where);
                const Outcome decoded =
                    Adjust(kind.file, crop, setting, ColourRoute::kDecoderWholePage);
                const Outcome banded = Adjust(kind.file, crop, setting);
                ASSERT_HR_EQ(decoded.hr, S_OK);
                EXPECT_HR_EQ(banded.hr, decoded.hr);
                EXPECT_EQ(banded.size, decoded.size);
                EXPECT_EQ(banded.bytes.size(), banded.size);
                EXPECT_BYTES_EQ(banded.bytes, decoded.bytes);
            }
        }
    }
}

// Every file of the malformed table has one verdict, whichever route could take it: the same
// answer, size told and bytes written.
TEST_F(ColourRouteIdentity, MalformedFilesHaveOneVerdictOnBothRoutes) {
    const NamedCrop whole = kCrops[0];
    for (const malformed_bitmaps::Named& named : malformed_bitmaps::MalformedFiles()) {
        SCOPED_TRACE(named.name);
        const Outcome decoded =
            Adjust(named.bytes, whole, kSettings[0], ColourRoute::kDecoderWholePage);
        const Outcome banded = Adjust(named.bytes, whole, kSettings[0]);
        EXPECT_HR_EQ(banded.hr, decoded.hr);
        EXPECT_EQ(banded.size, decoded.size);
        EXPECT_BYTES_EQ(banded.bytes, decoded.bytes);
    }
}

// The kinds said to be drawn in place are: the comparison above is between two routes.
TEST_F(ColourRouteIdentity, PlainKindsAreFoundInTheBuffer) {
    for (const Kind& kind : Kinds()) {
        ComPtr<IStream> in;
        ASSERT_HR_EQ(CreateMemoryStream(in.put()), S_OK);
        ASSERT_HR_EQ(in->Write(kind.file.data(), static_cast<ULONG>(kind.file.size()), nullptr),
                     S_OK);
        ComPtr<IStream> out = EmptyStream();
        PlainColourPage page;
        EXPECT_HR_EQ(FindPlainColourPage(in.get(), out.get(), InfoHeaderOf(kind.file), &page),
                     kind.plain ? S_OK : S_FALSE)
            << kind.name;
    }
}

}  // namespace
