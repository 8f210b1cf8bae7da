// Whole acquisitions through the real module: class factory, a filter object, the WIA test
// doubles as item, application and driver, ole32's streams and the platform's GDI+. Small
// images only (the platform's colour matrix is slow under Wine). At the end the module can
// be unloaded and every double holds only the test's own reference.
#include <gtest/gtest.h>

#include <numeric>
#include <ostream>

#include "tests/support/bitmap_builder.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/windows/dll_fixture.h"

using namespace dll_tests;
using test_bitmaps::BitmapBuilder;
using test_bitmaps::ParsedBitmap;

namespace {

// The mean of the displayed pixel values' colour channels (palette entries for indexed files).
double MeanLevel(const ParsedBitmap& bitmap) {
    double sum = 0;
    size_t count = 0;
    for (LONG y = 0; y < bitmap.height; ++y) {
        for (LONG x = 0; x < bitmap.width; ++x) {
            uint32_t value = bitmap.PixelAt(x, y);
            int bits = bitmap.info.biBitCount;
            uint32_t rgb = value;
            if (bits <= 8) {
                const RGBQUAD& q = bitmap.palette.at(value);
                rgb = (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
            }
            sum += ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
            count += 3;
        }
    }
    return count ? sum / count : 0;
}

struct DepthCase {
    const char* name;
    int bits;
    uint32_t value;  // the one pixel value of the whole image
};

void PrintTo(const DepthCase& c, std::ostream* out) {
    *out << c.name << ": " << c.bits << "-bit stripes of 0x" << std::hex << std::uppercase
         << c.value << std::dec << std::nouppercase << " and 0";
}

class DllDepthTest : public DllAcquisitionTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DllDepthTest, AdjustedImageArrivesWholeAndBrighter) {
    const DepthCase& c = GetParam();
    const std::vector<uint8_t> file = BitmapBuilder(13, 7, c.bits)
                                          .Fill([&](LONG x, LONG) { return (x % 2) ? c.value : 0; })
                                          .Build();
    ParsedBitmap in;
    std::string error;
    ASSERT_TRUE(test_bitmaps::ReadBitmap(file, &in, &error)) << error;

    const std::vector<uint8_t> received = Acquire(300, 0, file);
    ParsedBitmap out;
    ASSERT_TRUE(test_bitmaps::ReadBitmap(received, &out, &error)) << error;
    EXPECT_EQ(out.width, 13);
    EXPECT_EQ(out.height, 7);
    EXPECT_EQ(out.info.biBitCount, c.bits);
    if (c.bits == 1) {
        // Rewritten without adjustment: the same pixels.
        for (LONG y = 0; y < 7; ++y)
            for (LONG x = 0; x < 13; ++x)
                EXPECT_EQ(out.PixelAt(x, y), in.PixelAt(x, y));
    } else {
        EXPECT_GT(MeanLevel(out), MeanLevel(in) + 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, DllDepthTest,
                         ::testing::Values(DepthCase{"1bit", 1, 1}, DepthCase{"8bit", 8, 100},
                                           DepthCase{"24bit", 24, 0x646464},
                                           DepthCase{"32bit", 32, 0x00646464}),
                         test_printers::CaseName());

TEST_F(DllAcquisitionTest, NeutralSettingsPassTheDriversBytesThrough) {
    const std::vector<uint8_t> file =
        BitmapBuilder(9, 5, 24).Fill([](LONG x, LONG y) { return uint32_t(x * 20 + y); }).Build();
    EXPECT_BYTES_EQ(Acquire(0, 0, file), file);
}

TEST_F(DllAcquisitionTest, TwoImagesInOneTransfer) {
    const std::vector<uint8_t> first =
        test_bitmaps::GreyBitmap(8, 4, [](LONG, LONG) { return 90; });
    const std::vector<uint8_t> second =
        test_bitmaps::GreyBitmap(6, 3, [](LONG, LONG) { return 40; });
    ParsedBitmap out;
    std::string error;
    ASSERT_TRUE(test_bitmaps::ReadBitmap(Acquire(200, 100, first), &out, &error)) << error;
    EXPECT_EQ(out.width, 8);
    ASSERT_TRUE(test_bitmaps::ReadBitmap(Acquire(200, 100, second), &out, &error)) << error;
    EXPECT_EQ(out.width, 6);
    EXPECT_EQ(app_->Streams().size(), 2u);
}

TEST_F(DllAcquisitionTest, PreviewIsCroppedToTheScanAreaAndAdjusted) {
    item_->SetScanItem(300, 0);
    ASSERT_HR_EQ(filter_->InitializeFilter(item_.get(), app_.get()), S_OK);
    ComPtr<FakeItem> child = PreviewItem(300, 0, {4, 2, 12, 8});

    const std::vector<uint8_t> preview =
        test_bitmaps::GreyBitmap(20, 12, [](LONG, LONG) { return 100; });
    ComPtr<IStream> input = StreamWithBytes(preview);
    ASSERT_TRUE(input);
    const RECT extents = {0, 0, 20, 12};
    ASSERT_HR_EQ(filter_->FilterPreviewImage(0, child.get(), extents, input.get()), S_OK);
    ASSERT_NE(app_->LastStream(), nullptr);
    ParsedBitmap out;
    std::string error;
    ASSERT_TRUE(test_bitmaps::ReadBitmap(StreamBytes(app_->LastStream()), &out, &error)) << error;
    EXPECT_EQ(out.width, 8);
    EXPECT_EQ(out.height, 6);
    EXPECT_EQ(out.palette.at(out.PixelAt(0, 0)).rgbRed, 130);  // 100 x (1000 + 300) / 1000

    // A preview larger than the item's limits is refused.
    child->SetLong(WIA_IPS_MAX_HORIZONTAL_SIZE, 100);  // 10 pixels at 100 dpi
    EXPECT_HR_EQ(filter_->FilterPreviewImage(0, child.get(), extents, input.get()), E_INVALIDARG);
    input.reset();
    EXPECT_EQ(child->References(), 1u);
}

}  // namespace
