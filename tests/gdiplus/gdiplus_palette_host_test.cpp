// The host GDI+ stand-in's palette queries: an indexed bitmap hands out the file's own
// colours, a true-colour one an empty record, and a buffer too small for the palette is
// refused, as the platform refuses it.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/gdiplus_api.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

using namespace Gdiplus;
using namespace test_bitmaps;

namespace {

// Holds the one bitmap a test decodes and disposes of it afterwards, also when an assertion ended
// the test early.
class Palette : public GdiplusFixture {
  protected:
    void DisposeObjects() override {
        if (bitmap_)
            DllExports::GdipDisposeImage(bitmap_);
    }
    // Call it once per test, since a second call would overwrite the pointer to the first bitmap.
    // A failed assertion leaves only this helper, not the test that called it.
    void DecodeFile(const std::vector<uint8_t>& file) {
        ComPtr<IStream> stream = StreamWithBytes(file);
        ASSERT_EQ(DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap_), Ok);
    }
    GpBitmap* bitmap_ = nullptr;  // disposed of before the check in TearDown
};

// The 8 bytes of Flags and Count before the colours. sizeof would not do, as the structure already
// includes one entry.
constexpr INT kCountsBytes = static_cast<INT>(offsetof(ColorPalette, Entries));

TEST_F(Palette, IndexedBitmapHandsOutTheFilesColours) {
    DecodeFile(BitmapBuilder(3, 2, 1)
                   .Palette({RGBQUAD{0xFF, 0xFF, 0xFF, 0}, RGBQUAD{0x30, 0x20, 0x10, 0x77}})
                   .Build());
    INT size = 0;
    ASSERT_EQ(DllExports::GdipGetImagePaletteSize(bitmap_, &size), Ok);
    EXPECT_EQ(size, kCountsBytes + 2 * 4);
    // 16 bytes make four elements: Flags, Count, then the two colours at 2 and 3.
    std::vector<ARGB> record(static_cast<size_t>(size) / 4);
    auto* palette = reinterpret_cast<ColorPalette*>(record.data());
    ASSERT_EQ(DllExports::GdipGetImagePalette(bitmap_, palette, size), Ok);
    EXPECT_EQ(palette->Count, 2u);
    EXPECT_EQ(palette->Flags, 0u);
    // Opaque ARGB, whatever the file's reserved byte held.
    EXPECT_EQ(record[2], 0xFFFFFFFFu);
    // RGBQUAD stores blue, green, red: 0x30, 0x20, 0x10 becomes 0x102030, and the 0x77 gives way
    // to an alpha of 0xFF.
    EXPECT_EQ(record[3], 0xFF102030u);
}

TEST_F(Palette, TrueColourBitmapHasAnEmptyRecord) {
    // The file carries 300 colours, yet at 24 bits none of them may show up as the bitmap's
    // palette.
    DecodeFile(BitmapBuilder(3, 2, 24).Palette(std::vector<RGBQUAD>(300)).Build());
    INT size = 0;
    ASSERT_EQ(DllExports::GdipGetImagePaletteSize(bitmap_, &size), Ok);
    EXPECT_EQ(size, static_cast<INT>(sizeof(ColorPalette)));
    // Filled with sevens so that the zeros below prove the call wrote both fields.
    ColorPalette palette{7, 7, {7}};
    ASSERT_EQ(DllExports::GdipGetImagePalette(bitmap_, &palette, size), Ok);
    EXPECT_EQ(palette.Count, 0u);
    EXPECT_EQ(palette.Flags, 0u);
}

TEST_F(Palette, RefusesSmallBuffersAndMissingArguments) {
    DecodeFile(BitmapBuilder(3, 2, 4).Build());
    INT size = 0;
    ASSERT_EQ(DllExports::GdipGetImagePaletteSize(bitmap_, &size), Ok);
    EXPECT_EQ(size, kCountsBytes + 16 * 4);
    std::vector<ARGB> record(static_cast<size_t>(size) / 4);
    auto* palette = reinterpret_cast<ColorPalette*>(record.data());
    // The full record is 72 bytes; 68 is one colour short, and nothing less than the whole is
    // accepted.
    EXPECT_EQ(DllExports::GdipGetImagePalette(bitmap_, palette, size - 4), InsufficientBuffer);
    // A negative size must count as too small, not turn into a huge unsigned one.
    EXPECT_EQ(DllExports::GdipGetImagePalette(bitmap_, palette, -1), InsufficientBuffer);
    EXPECT_EQ(DllExports::GdipGetImagePalette(bitmap_, nullptr, size), InvalidParameter);
    EXPECT_EQ(DllExports::GdipGetImagePalette(nullptr, palette, size), InvalidParameter);
    EXPECT_EQ(DllExports::GdipGetImagePaletteSize(bitmap_, nullptr), InvalidParameter);
    EXPECT_EQ(DllExports::GdipGetImagePaletteSize(nullptr, &size), InvalidParameter);
}

}  // namespace
