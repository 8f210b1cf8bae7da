// Sources the engine refuses or reads only as far as they go, from the platform's own memory
// stream (which under some run times reads out of bounds when asked to read past its end).
#include <gtest/gtest.h>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

using test_bitmaps::BitmapBuilder;

HRESULT AdjustMalformed(const std::vector<uint8_t>& file, std::vector<uint8_t>* out = nullptr) {
    ComPtr<IStream> source = StreamWithBytes(file);
    ComPtr<IStream> destination = EmptyStream();
    ULONG64 size = 0;
    const HRESULT hr = AdjustBitmapStreamCode(source.get(), destination.get(), {100, 0}, &size);
    if (out)
        *out = StreamBytes(destination.get());
    return hr;
}

std::vector<uint8_t> PixelsPastTheEnd(int bits) {
    return BitmapBuilder(7, 5, bits)
        .EditHeaders([](BITMAPFILEHEADER& file, BITMAPINFOHEADER&) { file.bfOffBits = 0x7FFFFFF0; })
        .Build();
}

TEST(MalformedSource, GreyPixelsPastTheEndReadAsZeros) {
    std::vector<uint8_t> out;
    ASSERT_HR_EQ(AdjustMalformed(PixelsPastTheEnd(8), &out), S_OK);
    test_bitmaps::ParsedBitmap parsed;
    std::string error;
    ASSERT_TRUE(test_bitmaps::ReadBitmap(out, &parsed, &error)) << error;
    EXPECT_EQ(parsed.width, 7);
    EXPECT_EQ(parsed.height, 5);
}

TEST(MalformedSource, ColourPixelsPastTheEndAreRefused) {
    EXPECT_HR_EQ(AdjustMalformed(PixelsPastTheEnd(24)), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
}

TEST(MalformedSource, InfoHeaderCutShortIsRefused) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        std::vector<uint8_t> file = BitmapBuilder(7, 5, bits).Build();
        file.resize(40);  // 26 of the info header's 40 bytes
        EXPECT_HR_EQ(AdjustMalformed(file), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    }
}

}  // namespace
