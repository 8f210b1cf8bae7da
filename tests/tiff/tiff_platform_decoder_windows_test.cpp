// Windows only: the adjusted files read back by the platform's own decoder (GDI+, under Wine
// its codecs): as many frames as pages, of the pages' sizes, each page's pixels what the
// engine wrote, whatever its compression.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/byte_builder.h"
#include "engine/gdiplus_holders.h"
#include "engine/tiff/tiff_codecs.h"
#include "engine/tiff/tiff_layout.h"
#include "engine/tiff/tiff_page.h"
#include "platform/com_ptr.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/tiff/tiff_test_files.h"

namespace {

// At 48 x 20, strips of 8 rows come out as 8, 8 and 4 rows, and 16 x 16 tiles as three across by
// two down, so both layouts end in chunks the page only partly fills.
constexpr uint32_t kDecoderWidth = 48;
constexpr uint32_t kDecoderHeight = 20;

// One page of grey (1 sample) or RGB (3) in the compression asked (1, 5 with the predictor,
// or 32773), from the same samples for each compression.
TestTiffPage DecoderPage(uint32_t samples, uint32_t compression) {
    TestTiffPage page;
    page.width = kDecoderWidth;
    page.height = kDecoderHeight;
    page.samples = samples;
    page.photometric = samples == 1 ? 1 : 2;
    page.compression = compression;
    // Has to agree with the branch below that takes the differences, or a decoder would undo
    // differences that were never made.
    page.predictor = compression == 5 ? 2 : 1;
    page.rowsPerStrip = 8;
    const size_t rowBytes = size_t{kDecoderWidth} * samples;
    // The seed depends on the sample count alone, 41 for grey and 43 for RGB, so pages that differ
    // only in compression hold the same pixels and can share one expected result.
    page.strips = TestTiffStrips(TestTiffRows(rowBytes, kDecoderHeight, 40 + samples), rowBytes, 8);
    LzwTables lzw;
    // EXPECT and not ASSERT here: the fatal form returns without a value, which a function with a
    // result cannot do.
    EXPECT_TRUE(lzw.Allocate());
    for (std::vector<uint8_t>& strip : page.strips) {
        ByteBuilder out;
        if (compression == 5) {
            // Differenced in place before the encoding, each sample against the same channel of
            // the pixel to its left. The row count comes from the strip itself, as the last one is
            // short: 576 / 144 = 4 rows for RGB.
            ApplyHorizontalPredictor8(strip.data(), rowBytes, strip.size() / rowBytes, samples);
            EXPECT_TRUE(lzw.Encode(strip.data(), strip.size(), out));
        } else if (compression == 32773) {
            // PackBits packs each row by itself, so the encoder needs the row length as well as
            // the number of rows.
            EXPECT_TRUE(EncodePackBits(strip.data(), rowBytes, strip.size() / rowBytes, out));
        } else {
            // Uncompressed strips are final already; going on would replace them with the empty
            // output.
            continue;
        }
        strip.assign(out.data(), out.data() + out.size());
    }
    return page;
}

// The same RGB samples in 16 x 16 tiles, LZW with the predictor (the tiles past the page's
// edges padded with zeros).
TestTiffPage TiledDecoderPage() {
    TestTiffPage page = DecoderPage(3, 1);
    // Seed 43 is what DecoderPage uses for three samples (40 + 3), which keeps the tiles
    // comparable with the strip pages.
    const std::vector<uint8_t> rows = TestTiffRows(size_t{kDecoderWidth} * 3, kDecoderHeight, 43);
    page.tileWidth = page.tileLength = 16;
    page.compression = 5;
    page.predictor = 2;
    // The same list now carries the tiles, left to right and then top to bottom.
    page.strips.clear();
    LzwTables lzw;
    EXPECT_TRUE(lzw.Allocate());
    for (uint32_t y0 = 0; y0 < kDecoderHeight; y0 += 16)
        for (uint32_t x0 = 0; x0 < kDecoderWidth; x0 += 16) {
            // A tile is stored at full size, 768 bytes, even at the edge: those at y0 = 16 take
            // the page's rows 16 to 19 and leave 12 rows zero.
            std::vector<uint8_t> tile(16 * 16 * 3, 0);
            for (uint32_t y = y0; y < y0 + 16 && y < kDecoderHeight; ++y)
                for (uint32_t x = x0; x < x0 + 16 && x < kDecoderWidth; ++x)
                    for (int k = 0; k < 3; ++k)
                        tile[((y - y0) * 16 + (x - x0)) * 3 + k] =
                            rows[(y * kDecoderWidth + x) * 3 + k];
            ApplyHorizontalPredictor8(tile.data(), 16 * 3, 16, 3);
            ByteBuilder out;
            EXPECT_TRUE(lzw.Encode(tile.data(), tile.size(), out));
            page.strips.emplace_back(out.data(), out.data() + out.size());
        }
    return page;
}

// The frame's pixels as 24-bit RGB rows (blue, green, red), top row first.
std::vector<uint8_t> FramePixels(Gdiplus::Bitmap* bitmap) {
    BitmapLock lock;
    const Gdiplus::Rect all(0, 0, static_cast<INT>(bitmap->GetWidth()),
                            static_cast<INT>(bitmap->GetHeight()));
    EXPECT_HR_EQ(lock.Lock(bitmap, all, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB), S_OK);
    std::vector<uint8_t> pixels;
    // Without a lock there is no data to read; the empty result then fails the caller's
    // comparison.
    if (!lock)
        return pixels;
    const Gdiplus::BitmapData& data = lock.data();
    for (UINT y = 0; y < data.Height; ++y) {
        // Rows are stepped by the stride, which may include padding, while only the pixel bytes
        // are copied.
        const uint8_t* row = static_cast<const uint8_t*>(data.Scan0) + y * data.Stride;
        pixels.insert(pixels.end(), row, row + data.Width * 3);
    }
    return pixels;
}

// What the engine wrote for an uncompressed page, as 24-bit blue, green, red rows.
std::vector<uint8_t> WrittenPixels(const std::vector<uint8_t>& file, uint32_t page) {
    TiffLayout layout;
    EXPECT_TRUE(layout.Read(file.data(), file.size()).Ok());
    const TiffSource& s = layout.Source();
    const TiffPage& p = layout.Page(page);
    std::vector<uint8_t> samples;
    // Joining chunks in index order gives whole rows for strips only, so the page asked for must
    // not be tiled.
    for (uint32_t i = 0; i < p.chunks; ++i) {
        const uint32_t at = s.Value(p.offsets, i);
        samples.insert(samples.end(), file.begin() + at,
                       file.begin() + at + s.Value(p.byteCounts, i));
    }
    std::vector<uint8_t> bgr;
    for (size_t i = 0; i < samples.size(); i += p.samples) {
        // A grey sample of 90 becomes 90, 90, 90; an RGB pixel 10, 20, 30 becomes 30, 20, 10.
        const uint8_t r = samples[i], g = samples[i + (p.samples == 3 ? 1 : 0)],
                      b = samples[i + (p.samples == 3 ? 2 : 0)];
        bgr.insert(bgr.end(), {b, g, r});
    }
    return bgr;
}

TEST(TiffPlatformDecoder, ReadsEveryPageAsTheEngineWroteIt) {
    TestTiff tiff;
    tiff.Add(DecoderPage(1, 1));
    tiff.Add(DecoderPage(3, 1));
    tiff.Add(DecoderPage(3, 5));
    tiff.Add(DecoderPage(1, 32773));
    tiff.Add(DecoderPage(3, 32773));
    tiff.Add(TiledDecoderPage());
    const std::vector<uint8_t> source = tiff.Build();
    ComPtr<IStream> destination = EmptyStream();
    ASSERT_TRUE(
        AdjustTiffPage(source.data(), source.size(), destination.get(), Adjustment(150, 300))
            .IsAdjusted());
    const std::vector<uint8_t> file = StreamBytes(destination.get());
    // Taken from the adjusted file, not the source: the test checks that the decoder agrees with
    // the engine's output, not that the adjustment itself is right.
    const std::vector<uint8_t> grey = WrittenPixels(file, 0);
    const std::vector<uint8_t> rgb = WrittenPixels(file, 1);

    GdiplusSession session;
    ASSERT_HR_EQ(session.Start(), S_OK);
    {
        ComPtr<IStream> stream = StreamWithBytes(file);
        BitmapHolder bitmap;
        ASSERT_HR_EQ(bitmap.Create(stream.get(), FALSE), S_OK);
        ASSERT_EQ(bitmap->GetFrameCount(&Gdiplus::FrameDimensionPage), 6u);
        // In the order the pages were added: 0 and 3 are grey, the others RGB.
        const std::vector<uint8_t>* expected[] = {&grey, &rgb, &rgb, &grey, &rgb, &rgb};
        for (UINT frame = 0; frame < 6; ++frame) {
            // Size and pixels below are those of the active frame, so the selection comes first.
            ASSERT_EQ(bitmap->SelectActiveFrame(&Gdiplus::FrameDimensionPage, frame), Gdiplus::Ok);
            EXPECT_EQ(bitmap->GetWidth(), kDecoderWidth) << "frame " << frame;
            EXPECT_EQ(bitmap->GetHeight(), kDecoderHeight) << "frame " << frame;
            EXPECT_BYTES_EQ(FramePixels(bitmap.get()), *expected[frame]) << "frame " << frame;
        }
    }
}

}  // namespace
