// The two-level tone table against the one-level one: the same bytes for every level pair,
// every length and alignment, and whole large pages (which the grey path maps through it)
// equal to a pixel-by-pixel reference built from the tone table alone.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "engine/grey_tone_table.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

std::vector<BYTE> SomeTable() {
    std::vector<BYTE> table(256);
    BuildToneTable(170, 420, 97.25f, table.data());
    return table;
}

TEST(GreyPairTable, EveryPairMapsAsTwoSingleLookups) {
    const std::vector<BYTE> table = SomeTable();
    std::vector<uint16_t> pairs(kGreyPairEntries);
    BuildGreyPairTable(table.data(), pairs.data());
    // All 65536 pairs, as 131072 bytes in memory order.
    std::vector<BYTE> in;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            in.push_back(static_cast<BYTE>(a));
            in.push_back(static_cast<BYTE>(b));
        }
    std::vector<BYTE> viaPairs(in.size(), 0xAA), viaSingles(in.size(), 0x55);
    MapLevelPairs(in.data(), viaPairs.data(), in.size(), pairs.data(), table.data());
    MapLevels(in.data(), viaSingles.data(), in.size(), table.data());
    EXPECT_EQ(viaPairs, viaSingles);
}

TEST(GreyPairTable, EveryLengthAndAlignmentAndNothingBeyond) {
    const std::vector<BYTE> table = SomeTable();
    std::vector<uint16_t> pairs(kGreyPairEntries);
    BuildGreyPairTable(table.data(), pairs.data());
    std::vector<BYTE> in(64);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<BYTE>(i * 37 + 11);
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t count = 0; count + offset <= 40; ++count) {
            SCOPED_TRACE(::testing::Message() << "offset " << offset << " count " << count);
            std::vector<BYTE> out(48, 0xEE);
            MapLevelPairs(in.data() + offset, out.data() + offset, count, pairs.data(),
                          table.data());
            for (size_t j = 0; j < out.size(); ++j) {
                const bool inside = j >= offset && j < offset + count;
                ASSERT_EQ(out[j], inside ? table[in[j]] : 0xEE) << j;
            }
        }
    }
}

// A large page (well past the size from which the grey path uses the two-level table),
// whole and cropped to an odd width, against the tone table applied pixel by pixel.
TEST(GreyPairTable, LargePagesMatchThePixelByPixelResult) {
    constexpr LONG kPairWidth = 803, kHeight = 411;
    auto level = [](LONG x, LONG y) { return static_cast<uint8_t>((x * 5 + y * 3) ^ (y >> 2)); };
    const std::vector<uint8_t> file = test_bitmaps::GreyBitmap(kPairWidth, kHeight, level);
    uint64_t sum = 0;
    for (LONG y = 0; y < kHeight; ++y)
        for (LONG x = 0; x < kPairWidth; ++x)
            sum += level(x, y);
    std::vector<BYTE> table(256);
    BuildToneTable(150, 300, MeanGreyLevel(sum, kPairWidth * kHeight), table.data());

    const struct { LONG left, top, width, height; } crops[] = {{0, 0, 0, 0}, {3, 7, 799, 400}};
    for (const auto& crop : crops) {
        SCOPED_TRACE(crop.width);
        ComPtr<IStream> source = StreamWithBytes(file);
        ComPtr<IStream> destination = EmptyStream();
        ULONG64 size = 0;
        ASSERT_HR_EQ(AdjustBitmapStreamCode(
                         source.get(), destination.get(),
                         {150, 300, {crop.left, crop.top, crop.width, crop.height}}, &size),
                     S_OK);
        test_bitmaps::ParsedBitmap parsed;
        std::string error;
        ASSERT_TRUE(test_bitmaps::ReadBitmap(StreamBytes(destination.get()), &parsed, &error))
            << error;
        const LONG w = crop.width ? crop.width : kPairWidth;
        const LONG h = crop.height ? crop.height : kHeight;
        ASSERT_EQ(parsed.info.biWidth, w);
        ASSERT_EQ(parsed.info.biHeight, -h);
        // The crop is placed at its left and top in the displayed image.
        size_t wrong = 0;
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                wrong += parsed.rows[y][x] != table[level(crop.left + x, crop.top + y)];
        EXPECT_EQ(wrong, 0u);
    }
}

}  // namespace
