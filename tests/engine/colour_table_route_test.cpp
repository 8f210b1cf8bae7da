// The colour path's two routes for plain pages: the table route (the page as the filter's
// buffer gives it, mapped through the level table) and the platform's (the page decoded and
// drawn whole, forced), for every plain kind, several crops and settings. Both builds: under
// Wine the platform's own GDI+ decodes and draws the second.
//
// - Against an independent model of the table, written here from its formula, the table
//   route's pixels are equal byte for byte; against the platform's drawing, every level is
//   equal on the host and within two under Wine (whose drawing rounds in fixed point), and
//   every other byte (headers, padding, pixels outside the page) equal. The
//   fourth byte of a 32-bit pixel is the source's on the table route, and the platform's own on
//   its route (the host's 0xFF, Wine's 0x00).
// - One golden page gives the same file in both builds.
// - Kinds that are not plain take the platform's route either way: the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "engine/colour_matrix_path.h"
#include "engine/plain_colour_page.h"
#include "platform/memory_stream.h"
#include "tests/engine/colour_test_helpers.h"
#include "tests/support/adjust_call.h"
#include "tests/support/malformed_bitmaps.h"
#include "tests/support/test_printers.h"

using namespace colour_tests;
using namespace test_bitmaps;

namespace {

constexpr LONG kRouteWidth = 37;  // 24 bits: 111 bytes a row, one byte of padding
constexpr LONG kRows = 100;

// A 32-bit value whose fourth byte varies too, so that what each route makes of it shows.
uint32_t WithFourthByte(LONG x, LONG y) {
    return static_cast<uint32_t>((x * 13 + y * 7) % 256) << 24 | SpreadRgb(x, y);
}

struct PlainKind {
    const char* name;
    std::vector<uint8_t> file;
    bool plain;  // mapped from the buffer through the level table
};

std::vector<PlainKind> Kinds() {
    auto rgb24 = [] { return BitmapBuilder(kRouteWidth, kRows, 24).Fill(SpreadRgb); };
    auto rgb32 = [] { return BitmapBuilder(kRouteWidth, kRows, 32).Fill(WithFourthByte); };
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
         BitmapBuilder(kRouteWidth, kRows, 16)
             .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 900 + y * 31) & 0x7FFF; })
             .Build(),
         false},
        {"rgb16_565",
         BitmapBuilder(kRouteWidth, kRows, 16)
             .BitFields(0xF800, 0x07E0, 0x001F)
             .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 1800 + y * 61) & 0xFFFF; })
             .Build(),
         false},
        {"mono",
         BitmapBuilder(kRouteWidth, kRows, 1)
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
    {"one_column", {36, 0, 1, 100}},
    {"past_right_and_bottom", {30, 80, 20, 40}},
    {"before_left_and_top", {-4, -6, 15, 30}},
    {"around_the_page", {-2, -3, 100, 200}},
};

struct Setting {
    LONG brightness, contrast;
};
// The filter's default, darker and lower, nothing, the ends of the scale, and contrast 500,
// where every unclamped entry of the table is a tie between two levels.
const Setting kSettings[] = {{150, 300},     {-200, 100}, {0, 0},     {1000, 1000},
                             {-1000, -1000}, {0, 500},    {333, 500}, {-700, 850}};

std::string Where(const char* kind, const NamedCrop& crop, const Setting& setting) {
    return std::string(kind) + ", crop " + crop.name + ", brightness " +
           std::to_string(setting.brightness) + ", contrast " + std::to_string(setting.contrast);
}

struct RouteOutcome {
    HRESULT hr = E_FAIL;
    ULONG64 size = 0;
    std::vector<uint8_t> bytes;
};

// The source as the filter's buffer holds it: the project's memory stream, read in place.
RouteOutcome AdjustPlainPage(const std::vector<uint8_t>& file, const Crop& crop,
                             const Setting& setting, ColourRoute route = ColourRoute::kAutomatic) {
    RouteOutcome outcome;
    ComPtr<IStream> in;
    EXPECT_HR_EQ(CreateMemoryStream(in.put()), S_OK);
    ULONG written = 0;
    EXPECT_HR_EQ(in->Write(file.data(), static_cast<ULONG>(file.size()), &written), S_OK);
    ComPtr<IStream> out = EmptyStream();
    if (!in || !out)
        return outcome;
    Adjustment adjustment{setting.brightness, setting.contrast, crop};
    adjustment.route = route;
    outcome.hr = AdjustBitmapStreamCode(in.get(), out.get(), adjustment, &outcome.size);
    outcome.bytes = StreamBytes(out.get());
    return outcome;
}

// The model: level v as the table's definition gives it, each single-precision step rounded
// on its own (volatile keeps a compiler from fusing the multiply and the add).
BYTE ModelLevel(int v, ColourMatrixTerms terms) {
    volatile float scaled = static_cast<float>(v) / 255.0f;
    volatile float product = scaled * terms.gain;
    float x = product + terms.offset;
    if (!(x > 0.0f))
        x = 0.0f;
    if (x > 1.0f)
        x = 1.0f;
    volatile float level = x * 255.0f;
    return static_cast<BYTE>(static_cast<int>(level + 0.5f));
}

// The model's rows of the region, displayed top row first, each of the file's row size: the
// source's pixel at (left + j, top + i) with its three levels mapped and any fourth byte kept,
// zeros outside the page and in the padding.
std::vector<std::vector<uint8_t>> ModelRows(const std::vector<uint8_t>& file, const Crop& crop,
                                            const Setting& setting) {
    ParsedBitmap source;
    std::string error;
    EXPECT_TRUE(ReadBitmap(file, &source, &error)) << error;
    const int bytes = source.info.biBitCount / 8;
    const LONG left = crop.IsWholePage() ? 0 : crop.left;
    const LONG top = crop.IsWholePage() ? 0 : crop.top;
    const LONG width = crop.IsWholePage() ? source.width : std::min(crop.width, source.width);
    const LONG rows = crop.IsWholePage() ? source.height : std::min(crop.height, source.height);
    const ColourMatrixTerms terms = ColourMatrixTermsFor(setting.brightness, setting.contrast);
    std::vector<std::vector<uint8_t>> model(
        static_cast<size_t>(rows),
        std::vector<uint8_t>(StandardStride(width, source.info.biBitCount), 0));
    for (LONG i = 0; i < rows; ++i) {
        const LONG y = top + i;
        for (LONG j = 0; j < width; ++j) {
            const LONG x = left + j;
            if (x < 0 || x >= source.width || y < 0 || y >= source.height)
                continue;
            for (int c = 0; c < bytes; ++c) {
                const BYTE in = source.rows[y][static_cast<size_t>(x * bytes + c)];
                model[i][static_cast<size_t>(j * bytes + c)] = c == 3 ? in : ModelLevel(in, terms);
            }
        }
    }
    return model;
}

// Whether column j of row i of the region's output shows a pixel of the page.
bool InsidePage(const std::vector<uint8_t>& file, const Crop& crop, LONG j, LONG i) {
    const BITMAPINFOHEADER header = InfoHeaderOf(file);
    const LONG x = (crop.IsWholePage() ? 0 : crop.left) + j;
    const LONG y = (crop.IsWholePage() ? 0 : crop.top) + i;
    return x >= 0 && x < header.biWidth && y >= 0 && y < std::abs(header.biHeight);
}

// A file as hexadecimal text, 32 bytes a line, so that a difference shows line by line.
std::string HexText(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
        if (i % 32 == 31 || i + 1 == bytes.size())
            text += '\n';
    }
    return text;
}

// The golden files (OneGoldenFileOnEveryPlatform): the host build's output, which Wine's must
// equal.
const char kGoldenRgb24[] =
    "424d360300000000000036000000280000001000000010000000010018000000\n"
    "000000030000232e0000232e00000000000000000000ff29b2ff3cbcff4ec6ff\n"
    "61d0ff74daff86e4ff99eeffabf8ffbeffffd0ffffe3fffff6ffffffffffffff\n"
    "ffffffffffffff6e12ff801cff9326ffa630ffb83affcb44ffdd4efff058ffff\n"
    "62ffff6cffff76ffff80ffff8aff0094ff049eff17a8ffb2e0ffc5eaffd8f4ff\n"
    "eafefffdffffffffffffffffffffffffffff00ffff00ffff11ffff2400ff3600\n"
    "ff4900ff5b08f7f740f8ff4afaff54fbff5efdff68fe0072ff007cff0b86ff1e\n"
    "90ff309aff43a4ff56aeff68b8ff7bc2ff8dccffa0d6e0ffffe2ffffe300ffe4\n"
    "06ffe618ffe72bffe93dffea5000ec6200ed7500ee8804f09a0ef1ad18f3bf22\n"
    "f4d22cf6e436c9126ecb2578cc3882ce4a8ccf5d96d06fa0d282aad394b4d5a7\n"
    "bed6bac8d8ccd2d9dfdcdaf1e6dcfff0ddfffadfffffb257ffb46affb57cffb7\n"
    "8f00b8a100bab400bbc60abcd914beec1ebffe28c1ff32c2ff3cc4ff46c5ff50\n"
    "c6005ac800649c9c9c9daea69ec1b0a0d3baa1e6c4a3f8cea4ffd8a6ffe2a7ff\n"
    "eca8fff6aa00ffab00ffad0dffae1fffb032ffb144ff85e00086f30688ff1089\n"
    "ff1a8aff248cff2e8dff388f004290074c921a56932c60943f6a96517497647e\n"
    "9976889a89926effc96fffd371ffdd7200e77401f17514fb7626ff7839ff794c\n"
    "ff7b5eff7c71ff7e83ff7f96ff80a8ff82bb0083ce00570029580e335a213d5b\n"
    "33475d46515e585b606b65617e6f62907964a38365b58d67c89768daa16aedab\n"
    "6bffb56cffbf4040f74253ff4365ff4478ff468aff479dff49b0ff4ac2ff4cd5\n"
    "ff4de7ff4efa0050ff0051ff0153ff0b54ff1556001f2985572b97612caa6b2e\n"
    "bc752fcf7f30e28932f49333ff9d35ffa736ffb138ffbb39ffc53a00cf3c08d9\n"
    "3d1be33f2eed12c9ff14dcff15eeff17ffff18ffff1aff001bff001cff001e00\n"
    "071f031121151b222825243a2f254d3926604328724d00ff8500ff8f00ff9900\n"
    "ffa30100ad0300b70410c10622cb0735d50847df0a5ae90b6cf30d7ffd0e92ff\n"
    "10a4ff11b7ff000000000000000a00001c03002f0d00421700542100672b0079\n"
    "35008c3f009e4900b15300c45d00d66700e97100fb7b\n";
const char kGoldenRgb32[] =
    "424d660000000000000036000000280000000400000003000000010020000000\n"
    "000030000000c40e0000c40e0000000000000000000000000000000000000000\n"
    "0000000000000000000000a5009141ff00a1c10005b10000000000ff81504100\n"
    "c360c100ff70\n";

class ColourTableRoute : public GdiplusStarted {};

TEST_F(ColourTableRoute, PlainPagesAreTheModelByteForByte) {
    for (const PlainKind& kind : Kinds()) {
        if (!kind.plain)
            continue;
        for (const NamedCrop& crop : kCrops) {
            for (const Setting& setting : kSettings) {
                const std::string where = Where(kind.name, crop, setting);
                const RouteOutcome table = AdjustPlainPage(kind.file, crop.crop, setting);
                ASSERT_HR_EQ(table.hr, S_OK) << where;
                ParsedBitmap parsed;
                std::string error;
                ASSERT_TRUE(ReadBitmap(table.bytes, &parsed, &error)) << where << ": " << error;
                const std::vector<std::vector<uint8_t>> model =
                    ModelRows(kind.file, crop.crop, setting);
                ASSERT_EQ(parsed.rows.size(), model.size()) << where;
                for (size_t i = 0; i < model.size(); ++i)
                    ASSERT_BYTES_EQ(parsed.rows[i], model[i]) << where << ", row " << i;
            }
        }
    }
}

// What each platform's drawing writes in the fourth byte of a 32-bit pixel inside the page, and
// how far its levels may lie from the table's. The host stand-in's drawing is the table's
// arithmetic. Wine's works in fixed point: each matrix term rounded to 1/256, the sum of the
// products truncated, which puts a level up to two below or above the exact one (brightness
// -200, contrast 100: level 163 is 137 there, 139 in the table).
#ifdef _WIN32
constexpr BYTE kPlatformFourthByte = 0x00;
constexpr int kPlatformLevelsWithin = 2;
#else
constexpr BYTE kPlatformFourthByte = 0xFF;
constexpr int kPlatformLevelsWithin = 0;
#endif

TEST_F(ColourTableRoute, LevelsNearThePlatformsDrawingAndEveryOtherByteEqual) {
    int largest = 0;
    for (const PlainKind& kind : Kinds()) {
        for (const NamedCrop& crop : kCrops) {
            for (const Setting& setting : kSettings) {
                const std::string where = Where(kind.name, crop, setting);
                const RouteOutcome drawn =
                    AdjustPlainPage(kind.file, crop.crop, setting, ColourRoute::kDecoderWholePage);
                const RouteOutcome table = AdjustPlainPage(kind.file, crop.crop, setting);
                ASSERT_HR_EQ(drawn.hr, S_OK) << where;
                ASSERT_HR_EQ(table.hr, drawn.hr) << where;
                EXPECT_EQ(table.size, drawn.size) << where;
                EXPECT_EQ(table.bytes.size(), table.size) << where;
                if (!kind.plain) {
                    EXPECT_BYTES_EQ(table.bytes, drawn.bytes) << where;
                    continue;
                }
                ASSERT_EQ(table.bytes.size(), drawn.bytes.size()) << where;
                // Everything before the pixels: the same headers and masks.
                const size_t pixelsAt = ReadLe32(table.bytes, 10);
                ASSERT_EQ(ReadLe32(drawn.bytes, 10), pixelsAt) << where;
                EXPECT_BYTES_EQ(
                    std::vector<uint8_t>(table.bytes.begin(), table.bytes.begin() + pixelsAt),
                    std::vector<uint8_t>(drawn.bytes.begin(), drawn.bytes.begin() + pixelsAt))
                    << where;
                ParsedBitmap t, d;
                std::string error;
                ASSERT_TRUE(ReadBitmap(table.bytes, &t, &error)) << where << ": " << error;
                ASSERT_TRUE(ReadBitmap(drawn.bytes, &d, &error)) << where << ": " << error;
                const int bytes = t.info.biBitCount / 8;
                for (size_t i = 0; i < t.rows.size(); ++i) {
                    for (size_t k = 0; k < t.rows[i].size(); ++k) {
                        const LONG j = static_cast<LONG>(k / bytes);
                        const bool pixel = j < t.width;
                        const bool inside =
                            pixel && InsidePage(kind.file, crop.crop, j, static_cast<LONG>(i));
                        const int got = t.rows[i][k], platform = d.rows[i][k];
                        const std::string at =
                            where + ", row " + std::to_string(i) + ", byte " + std::to_string(k);
                        if (inside && bytes == 4 && k % 4 == 3) {
                            EXPECT_EQ(platform, kPlatformFourthByte) << at;
                        } else if (inside) {
                            largest = std::max(largest, std::abs(got - platform));
                            EXPECT_LE(std::abs(got - platform), kPlatformLevelsWithin)
                                << at << ": table " << got << ", platform " << platform;
                        } else {
                            EXPECT_EQ(got, platform) << at;
                        }
                    }
                }
            }
        }
    }
    // Recorded for the comparison of the platforms.
    std::cout << "largest level difference against the platform's drawing: " << largest << "\n";
}

// The same page and settings give these bytes in every build: no platform code touches a
// level. A 16 x 16 page whose 768 colour bytes hold every level three times, and a 32-bit page
// cropped past its edges.
TEST_F(ColourTableRoute, OneGoldenFileOnEveryPlatform) {
    const std::vector<uint8_t> rgb24 = BitmapBuilder(16, 16, 24)
                                           .Resolution(11811, 11811)
                                           .Fill([](LONG x, LONG y) {
                                               const uint32_t v = static_cast<uint32_t>(y * 16 + x);
                                               return (v * 7 % 256) << 16 | (v * 13 % 256) << 8 | v;
                                           })
                                           .Build();
    const std::vector<uint8_t> rgb32 =
        BitmapBuilder(4, 3, 32)
            .TopDown()
            .Resolution(3780, 3780)
            .Fill([](LONG x, LONG y) { return 0x10203040u * static_cast<uint32_t>(x + 4 * y + 1); })
            .Build();
    struct Golden {
        const char* name;
        const std::vector<uint8_t>& file;
        Crop crop;
        Setting setting;
        const char* hex;
    };
    const Golden goldens[] = {
        {"rgb24", rgb24, Crop::WholePage(), {150, 300}, kGoldenRgb24},
        {"rgb32", rgb32, {-1, 1, 4, 3}, {-250, 500}, kGoldenRgb32},
    };
    for (const Golden& golden : goldens) {
        const RouteOutcome table = AdjustPlainPage(golden.file, golden.crop, golden.setting);
        ASSERT_HR_EQ(table.hr, S_OK) << golden.name;
        EXPECT_EQ(HexText(table.bytes), golden.hex) << golden.name;
    }
}

// Every file of the malformed table has one verdict, whichever route could take it: the same
// answer, size told and bytes written.
TEST_F(ColourTableRoute, MalformedFilesHaveOneVerdictOnBothRoutes) {
    for (const malformed_bitmaps::Named& named : malformed_bitmaps::MalformedFiles()) {
        SCOPED_TRACE(named.name);
        const RouteOutcome drawn = AdjustPlainPage(named.bytes, Crop::WholePage(), kSettings[0],
                                                   ColourRoute::kDecoderWholePage);
        const RouteOutcome table = AdjustPlainPage(named.bytes, Crop::WholePage(), kSettings[0]);
        EXPECT_HR_EQ(table.hr, drawn.hr);
        EXPECT_EQ(table.size, drawn.size);
        if (FAILED(drawn.hr)) {
            EXPECT_BYTES_EQ(table.bytes, drawn.bytes);
        }
    }
}

// The kinds said to be mapped in place are: the comparison above is between two routes.
TEST_F(ColourTableRoute, PlainKindsAreFoundInTheBuffer) {
    for (const PlainKind& kind : Kinds()) {
        ComPtr<IStream> out = EmptyStream();
        PlainColourPage page;
        const PageJob job =
            CheckedPageJob(FileViewOf(kind.file), out.get(), InfoHeaderOf(kind.file));
        EXPECT_HR_EQ(FindPlainColourPage(job, &page), kind.plain ? S_OK : S_FALSE) << kind.name;
    }
}

}  // namespace
