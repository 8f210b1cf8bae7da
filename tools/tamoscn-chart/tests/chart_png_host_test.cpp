// The before-and-after PNG, decoded back with libpng (host build only: the Windows build has
// no PNG support).
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "tools/tamoscn-chart/chart_cli.h"
#include "tools/tamoscn-chart/file_io.h"

#include "tools/tamoscn-chart/png_encoder.h"
#include "tools/tamoscn-chart/side_by_side.h"

namespace {

using chart::Raster;

// Builds a picture of one colour, so that a single pixel read back later tells which picture it
// came from.
Raster Filled(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Raster image(w, h, 3);
    for (size_t i = 0; i < image.pixels.size(); i += 3) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
    }
    return image;
}

// Reads the file back through libpng's simplified interface, independently of the encoder's own
// calls. A failure gives an empty Raster, which the callers notice by its zero width.
Raster DecodePng(const std::vector<uint8_t>& file) {
    png_image image;
    // libpng requires the struct to be zeroed and its version set before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    // Asks for three bytes per pixel whatever the file holds, matching the buffer allocated next.
    image.format = PNG_FORMAT_RGB;
    Raster out(int(image.width), int(image.height), 3);
    // A row stride of 0 means rows without padding, which is how Raster stores them.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
        return {};
    return out;
}

TEST(SideBySide, PlacesBothPicturesTopAlignedWithAGap) {
    const Raster before = Filled(3, 2, 10, 20, 30), after = Filled(2, 4, 200, 210, 220);
    Raster both;
    ASSERT_TRUE(chart::ComposeSideBySide(before, after, &both));
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(chart::EncodePng(both, &png, &error)) << error;
    ASSERT_GT(png.size(), 8u);
    // The fixed 8-byte signature that opens every PNG file.
    EXPECT_EQ(0, std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8));

    const Raster decoded = DecodePng(png);
    // 3 + 16 + 2 gives 21 columns, and the height is that of the taller picture. ASSERT is needed
    // because the lambda below does not check its coordinates.
    ASSERT_EQ(decoded.width, 3 + chart::kSideBySideGap + 2);
    ASSERT_EQ(decoded.height, 4);
    auto at = [&](int x, int y) {
        const uint8_t* p = decoded.Row(y) + 3 * x;
        return std::vector<uint8_t>{p[0], p[1], p[2]};
    };
    const std::vector<uint8_t> left{10, 20, 30}, right{200, 210, 220}, gap{128, 128, 128};
    EXPECT_EQ(at(0, 0), left);
    EXPECT_EQ(at(2, 1), left);
    // Row 2 exists only in the right picture, so the left side shows background here.
    EXPECT_EQ(at(2, 2), gap);  // below the shorter picture
    EXPECT_EQ(at(3, 0), gap);
    EXPECT_EQ(at(3 + chart::kSideBySideGap, 0), right);
    EXPECT_EQ(at(decoded.width - 1, 3), right);
}

TEST(SideBySide, RefusesGreyInputsAndOversizedResults) {
    Raster both;
    EXPECT_FALSE(chart::ComposeSideBySide(Raster(2, 2, 1), Filled(2, 2, 0, 0, 0), &both));
    // Each picture is within the limits by itself; placed together they need 65536 + 16 + 1
    // columns, one side above kMaxSide.
    const Raster tall = Filled(1, chart::kMaxSide, 0, 0, 0);
    const Raster wide(chart::kMaxSide, 1, 3);
    EXPECT_FALSE(chart::ComposeSideBySide(wide, tall, &both));  // 65553 columns
    // The output still has its default width, so neither refusal wrote to it.
    EXPECT_EQ(both.width, 0);
}

}  // namespace

namespace {

// The whole command, from two chart files to the PNG on disk.
TEST(CompareCommand, WritesTheBeforeAndAfterPicture) {
    namespace fs = std::filesystem;
    // In the working folder (the build tree), which no other build or clone shares.
    const fs::path dir = fs::current_path() / "tamoscn-chart-CompareCommand";
    // Clears what an earlier run may have left if it stopped before the removal at the end.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string before = (dir / "before.bmp").string(), after = (dir / "after.bmp").string(),
                      png = (dir / "both.png").string();
    std::ostringstream out, err;
    // The sources differ in depth as well as size, 8-bit grey against 32-bit colour, so both must
    // be brought to three channels before they can be joined.
    ASSERT_EQ(chart::RunChartTool({"grey", before, "--size", "30x20"}, out, err), 0) << err.str();
    ASSERT_EQ(chart::RunChartTool({"colour", after, "--size", "10x25", "--bits", "32"}, out, err),
              0)
        << err.str();
    ASSERT_EQ(chart::RunChartTool({"compare", before, after, png}, out, err), 0) << err.str();

    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(chart::ReadWholeFile(png, &bytes, &error)) << error;
    const Raster decoded = DecodePng(bytes);
    // 30 + 16 + 10 gives 56 columns; the height comes from the colour chart, the taller of the
    // two.
    EXPECT_EQ(decoded.width, 30 + chart::kSideBySideGap + 10);
    EXPECT_EQ(decoded.height, 25);
    // Top-left of the grey chart is its darkest ramp level; top-left of the colour chart is
    // its white bar.
    EXPECT_EQ(decoded.Row(0)[0], 0);
    // The colour chart starts at column 46, so its first red byte is at offset 138 of the row.
    EXPECT_EQ(decoded.Row(0)[3 * (30 + chart::kSideBySideGap)], 255);
    fs::remove_all(dir);
}

}  // namespace
