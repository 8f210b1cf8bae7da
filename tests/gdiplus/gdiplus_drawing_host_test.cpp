// The host GDI+ stand-in's bitmaps, lock, graphics and drawing, start-up and seam.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/gdiplus_api.h"
#include "platform/host/fault_injection.h"
#include "platform/host/gdiplus_host.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/test_printers.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// Owns the bitmaps the tests make, so a test never disposes of one itself; a failed assertion that
// leaves a test early therefore still leaks nothing made through Make.
class Drawing : public GdiplusFixture {
  protected:
    void DisposeObjects() override {
        for (GpBitmap* bitmap : bitmaps_)
            GdipDisposeImage(bitmap);
    }
    // A null scan pointer with stride 0 has GDI+ allocate the pixels itself. On failure the
    // expectation is recorded and null is returned, and nothing is added to the list to dispose
    // of.
    GpBitmap* Make(INT width, INT height, PixelFormat format) {
        GpBitmap* bitmap = nullptr;
        EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &bitmap), Ok);
        if (bitmap)
            bitmaps_.push_back(bitmap);
        return bitmap;
    }
    // Returns the address of the first row and leaves the bitmap unlocked, so the caller can draw
    // into it or lock it again while using the pointer. Row y starts at y * stride. The format
    // must be the bitmap's own, as a lock in another one is refused, and the pointer lasts only as
    // long as the bitmap.
    BYTE* Pixels(GpBitmap* bitmap, INT* stride, PixelFormat format = PixelFormat24bppRGB) {
        BitmapData data{};
        EXPECT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeWrite, format, &data), Ok);
        GdipBitmapUnlockBits(bitmap, &data);  // the stand-in's memory stays where it is
        *stride = data.Stride;
        return static_cast<BYTE*>(data.Scan0);
    }
    std::vector<GpBitmap*> bitmaps_;
};

TEST_F(Drawing, NewBitmapsAreZeroFilledWithPaddedPositiveStride) {
    const PixelFormat formats[] = {PixelFormat1bppIndexed, PixelFormat4bppIndexed,
                                   PixelFormat8bppIndexed, PixelFormat16bppRGB555,
                                   PixelFormat16bppRGB565, PixelFormat24bppRGB,
                                   PixelFormat32bppRGB,    PixelFormat32bppARGB};
    // Each row is rounded up to a multiple of 4 bytes. Five pixels take 5 bits at 1 bit each, so 4
    // bytes; 40 bits at 8, so 8 bytes; 10 bytes at 16, so 12; 15 bytes at 24, so 16; and exactly
    // 20 at 32.
    const INT strides[] = {4, 4, 8, 12, 12, 16, 20, 20};
    for (size_t i = 0; i < 8; ++i) {
        GpBitmap* bitmap = Make(5, 3, formats[i]);
        BitmapData data{};
        // Fatal on failure, because Scan0 is read through below.
        ASSERT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, formats[i], &data), Ok);
        EXPECT_EQ(data.Stride, strides[i]);
        EXPECT_EQ(data.Height, 3u);
        const BYTE* p = static_cast<BYTE*>(data.Scan0);
        // Runs over the whole stride, so the padding bytes at the end of each row must be zero
        // too.
        for (INT b = 0; b < data.Stride * 3; ++b)
            ASSERT_EQ(p[b], 0) << i;
        GdipBitmapUnlockBits(bitmap, &data);
    }
}

TEST_F(Drawing, LockRulesAndNoCopy) {
    GpBitmap* bitmap = Make(8, 4, PixelFormat24bppRGB);
    BitmapData first{}, second{};
    ASSERT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, PixelFormat24bppRGB, &first),
              Ok);
    // A bitmap holds one lock at a time, even when both locks only read.
    EXPECT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, PixelFormat24bppRGB, &second),
              WrongState);
    EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &first), Ok);
    // The first unlock ended the lock, so the same record cannot be used to unlock again.
    EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &first), WrongState);
    // Rect takes x, y, width and height: the first has no width, and the second runs from x = 4 to
    // 9, past the bitmap's width of 8.
    Rect empty(0, 0, 0, 4), outside(4, 0, 5, 4);
    EXPECT_EQ(GdipBitmapLockBits(bitmap, &empty, ImageLockModeRead, PixelFormat24bppRGB, &second),
              InvalidParameter);
    EXPECT_EQ(GdipBitmapLockBits(bitmap, &outside, ImageLockModeRead, PixelFormat24bppRGB, &second),
              InvalidParameter);
    // The rectangle is fine here and only the format differs: a lock hands out the pixels as they
    // are stored and does not convert them.
    EXPECT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, PixelFormat32bppRGB, &second),
              NotImplemented);
    // Succeeds only if the three refused calls above left the bitmap unlocked.
    ASSERT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, PixelFormat24bppRGB, &second),
              Ok);
    EXPECT_EQ(second.Scan0, first.Scan0);  // the bitmap's own memory each time
    GdipBitmapUnlockBits(bitmap, &second);
}

// As Windows 7 and later: every format the stand-in makes gets a graphics context but 16-bit
// grey-scale, which gets OutOfMemory.
TEST_F(Drawing, GraphicsContextsForEveryFormatButSixteenBitGreyScale) {
    for (PixelFormat format :
         {PixelFormat1bppIndexed, PixelFormat4bppIndexed, PixelFormat8bppIndexed,
          PixelFormat16bppRGB555, PixelFormat16bppRGB565, PixelFormat24bppRGB, PixelFormat32bppRGB,
          PixelFormat32bppARGB, PixelFormat16bppGrayScale}) {
        SCOPED_TRACE(::testing::Message() << "pixel format 0x" << std::hex << format);
        // Starts as a non-null junk value so that the null check on the refused format proves the
        // call cleared it. It must not be used or deleted unless the call succeeds.
        GpGraphics* graphics = reinterpret_cast<GpGraphics*>(1);
        const Status status = GdipGetImageGraphicsContext(Make(4, 4, format), &graphics);
        if (format == PixelFormat16bppGrayScale) {
            EXPECT_EQ(status, OutOfMemory);
            EXPECT_EQ(graphics, nullptr);
            continue;
        }
        ASSERT_EQ(status, Ok);
        EXPECT_NE(graphics, nullptr);
        GdipDeleteGraphics(graphics);
    }
}

// A new indexed bitmap's palette: black and white at 1 bit, the 16-colour halftone palette at
// 4 bits, the 256-colour halftone palette (the 16 colours, then the 6 x 6 x 6 cube) at 8.
TEST_F(Drawing, NewIndexedBitmapsHaveTheHalftonePalettes) {
    struct Case {
        PixelFormat format;
        UINT count;
        std::vector<std::pair<UINT, ARGB>> entries;  // index, colour
    };
    // A cube colour sits at 16 + 36 * red + 6 * green + blue, with steps 0 to 5 of 0x33 each.
    // Entry 22 is thus one step of green, 16 + 36 one step of red, and 231 = 16 + 215 the last
    // one, white.
    const Case cases[] = {
        {PixelFormat1bppIndexed, 2, {{0, 0xFF000000}, {1, 0xFFFFFFFF}}},
        {PixelFormat4bppIndexed,
         16,
         {{0, 0xFF000000}, {1, 0xFF800000}, {7, 0xFFC0C0C0}, {9, 0xFFFF0000}, {15, 0xFFFFFFFF}}},
        {PixelFormat8bppIndexed,
         256,
         {{12, 0xFF0000FF},
          {16, 0xFF000000},
          {17, 0xFF000033},
          {22, 0xFF003300},
          {16 + 36, 0xFF330000},
          {231, 0xFFFFFFFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pixel format 0x" << std::hex << c.format);
        GpBitmap* bitmap = Make(3, 2, c.format);
        INT size = 0;
        ASSERT_EQ(GdipGetImagePaletteSize(bitmap, &size), Ok);
        // Flags and Count take 4 bytes each and every colour 4 more: 16 bytes for 2 colours, 72
        // for 16 and 1032 for 256.
        ASSERT_EQ(size, static_cast<INT>(8 + 4 * c.count));
        // A vector of ARGB gives the variable-length record its room and alignment. The two counts
        // fill elements 0 and 1, which is why colour i is read at record[2 + i].
        std::vector<ARGB> record(static_cast<size_t>(size) / 4);
        auto* palette = reinterpret_cast<ColorPalette*>(record.data());
        ASSERT_EQ(GdipGetImagePalette(bitmap, palette, size), Ok);
        EXPECT_EQ(palette->Count, c.count);
        for (const auto& [index, colour] : c.entries)
            EXPECT_EQ(record[2 + index], colour) << "entry " << std::dec << index;
    }
}

// Drawing into an indexed bitmap quantises each colour to the nearest entry of its palette.
TEST_F(Drawing, DrawingIntoAnIndexedBitmapQuantisesToItsPalette) {
    GpBitmap* source = Make(4, 1, PixelFormat24bppRGB);
    INT stride = 0;
    BYTE* p = Pixels(source, &stride);
    // Blue, green, red: near red, near dark grey, a light grey, near blue.
    const BYTE colours[4][3] = {{10, 20, 240}, {120, 130, 125}, {200, 190, 195}, {250, 5, 5}};
    // Four 3-byte pixels are 12 bytes, exactly one row without padding, so a single copy fills the
    // bitmap.
    std::memcpy(p, colours, sizeof(colours));
    struct Case {
        PixelFormat format;
        std::vector<UINT> indices;
    };
    // At 1 bit the dark grey is the close call: its channels add up to 375, under half of white's
    // 765, so it is nearer black. At 8 bits pure red is both entry 9 and cube entry 196, and pure
    // blue both 12 and 21; the lower index is expected.
    const Case cases[] = {
        {PixelFormat1bppIndexed, {0, 0, 1, 0}},
        {PixelFormat4bppIndexed, {9, 8, 7, 12}},
        {PixelFormat8bppIndexed, {9, 8, 7, 12}},  // the first of equal entries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pixel format 0x" << std::hex << c.format);
        GpBitmap* target = Make(4, 1, c.format);
        GpGraphics* graphics = nullptr;
        ASSERT_EQ(GdipGetImageGraphicsContext(target, &graphics), Ok);
        // Source and destination rectangles are equal, so no scaling blends neighbouring pixels
        // and each target pixel depends on one source colour.
        EXPECT_EQ(GdipDrawImageRectRectI(graphics, source, 0, 0, 4, 1, 0, 0, 4, 1, UnitPixel,
                                         nullptr, nullptr, nullptr),
                  Ok);
        GdipDeleteGraphics(graphics);
        INT targetStride = 0;
        const BYTE* row = Pixels(target, &targetStride, c.format);
        const int bits = c.format == PixelFormat1bppIndexed   ? 1
                         : c.format == PixelFormat4bppIndexed ? 4
                                                              : 8;
        for (INT x = 0; x < 4; ++x) {
            const int perByte = 8 / bits;
            // The leftmost pixel is in the highest bits of its byte, and the shift is applied
            // before the mask. At 4 bits, pixels 0 and 1 hold 9 and 8 in the byte 0x98, read with
            // shifts of 4 and 0; at 1 bit, pixel 2 is read with a shift of 5.
            const UINT index =
                row[x / perByte] >> ((perByte - 1 - x % perByte) * bits) & ((1u << bits) - 1);
            EXPECT_EQ(index, c.indices[x]) << "pixel " << std::dec << x;
        }
    }
}

// Source 6 x 4, each byte distinct; drawn through a matrix after a translation.
class DrawInto : public Drawing {
  protected:
    void SetUp() override {
        // Must come first: bitmaps can be made only once GDI+ is started.
        Drawing::SetUp();
        // A row has 18 bytes of pixels in a stride of 20, so code that mistakes one for the other
        // reads from the wrong place.
        source_ = Make(6, 4, PixelFormat24bppRGB);
        BYTE* p = Pixels(source_, &sourceStride_);
        for (INT y = 0; y < 4; ++y)
            for (INT b = 0; b < 18; ++b)
                p[y * sourceStride_ + b] = static_cast<BYTE>(10 * y + b);
    }
    // Returns the status of the drawing call alone; a failure in the preparation shows up as a
    // failed expectation instead. A null matrix leaves the attributes without a colour adjustment.
    // Both helper objects are released before returning, whatever the drawing gave.
    Status Draw(GpBitmap* target, REAL dx, REAL dy, const ColorMatrix* matrix) {
        GpGraphics* graphics = nullptr;
        GpImageAttributes* attributes = nullptr;
        EXPECT_EQ(GdipGetImageGraphicsContext(target, &graphics), Ok);
        EXPECT_EQ(GdipCreateImageAttributes(&attributes), Ok);
        EXPECT_EQ(GdipTranslateWorldTransform(graphics, dx, dy, MatrixOrderPrepend), Ok);
        if (matrix) {
            EXPECT_EQ(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeDefault, TRUE,
                                                        matrix, nullptr, ColorMatrixFlagsDefault),
                      Ok);
        }
        // Draws the whole source at its own size at the origin, so the world transform alone
        // decides where it lands.
        const Status status = GdipDrawImageRectRectI(graphics, source_, 0, 0, 6, 4, 0, 0, 6, 4,
                                                     UnitPixel, attributes, nullptr, nullptr);
        GdipDisposeImageAttributes(attributes);
        GdipDeleteGraphics(graphics);
        return status;
    }
    // Repeats the pattern SetUp wrote, with channel 0 blue, 1 green and 2 red. The last byte, (5,
    // 3, 2), is 30 + 15 + 2 = 47, so the cast loses nothing.
    BYTE SourceByte(INT x, INT y, INT channel) {
        return static_cast<BYTE>(10 * y + 3 * x + channel);
    }
    GpBitmap* source_ = nullptr;
    INT sourceStride_ = 0;
};

TEST_F(DrawInto, TranslatesAndClipsLeavingTheRestZero) {
    GpBitmap* target = Make(5, 5, PixelFormat24bppRGB);
    ASSERT_EQ(Draw(target, -3.0f, -2.0f, nullptr), Ok);  // source (3, 2) lands at (0, 0)
    INT stride = 0;
    const BYTE* p = Pixels(target, &stride);
    for (INT y = 0; y < 5; ++y)
        for (INT x = 0; x < 5; ++x)
            for (INT c = 0; c < 3; ++c) {
                // Only columns 0 to 2 and rows 0 to 1 of the target are covered by the source; the
                // other pixels must keep the zeros of a new bitmap.
                const bool drawn = x + 3 < 6 && y + 2 < 4;
                EXPECT_EQ(p[y * stride + 3 * x + c], drawn ? SourceByte(x + 3, y + 2, c) : 0)
                    << x << "," << y << " channel " << c;
            }
    // Entirely outside: nothing drawn, and no access outside either bitmap.
    ASSERT_EQ(Draw(target, 100.0f, -50.0f, nullptr), Ok);
    // The second offset is one more than the largest INT, so the position must be clipped without
    // overflowing on conversion or when the size is added to it.
    ASSERT_EQ(Draw(target, -2147483648.0f, 2147483648.0f, nullptr), Ok);
}

TEST_F(DrawInto, ChannelTablesAndAGeneralMatrixRoundAlike) {
    // Gain 2, offset -0.25: per-channel tables.
    ColorMatrix diagonal = {};
    // Rows of the matrix are input channels and columns output channels; row 4 holds the constant
    // added to each output.
    for (int i = 0; i < 3; ++i)
        diagonal.m[i][i] = 2.0f, diagonal.m[4][i] = -0.25f;
    diagonal.m[3][3] = diagonal.m[4][4] = 1.0f;
    // The same mapping with a vanishing cross term forces the per-pixel path.
    ColorMatrix general = diagonal;
    // Adds at most 1e-30 of red to green, far too little to change a rounded byte, so both targets
    // must match exactly.
    general.m[0][1] = 1e-30f;
    GpBitmap* a = Make(6, 4, PixelFormat24bppRGB);
    GpBitmap* b = Make(6, 4, PixelFormat24bppRGB);
    ASSERT_EQ(Draw(a, 0, 0, &diagonal), Ok);
    ASSERT_EQ(Draw(b, 0, 0, &general), Ok);
    INT stride = 0;
    const BYTE* pa = Pixels(a, &stride);
    // Both targets have the same size and format, so one stride serves for both.
    const BYTE* pb = Pixels(b, &stride);
    for (INT y = 0; y < 4; ++y)
        for (INT x = 0; x < 6; ++x)
            for (INT c = 0; c < 3; ++c) {
                // A source byte of 47 gives 94 - 63.75 = 30.25, rounded to 30, while 20 comes out
                // negative and is clamped to 0. Clamping comes before the rounding, since adding
                // 0.5 and truncating rounds to nearest only for values that are not negative.
                float v = 2.0f * (SourceByte(x, y, c) / 255.0f) - 0.25f;
                v = v < 0 ? 0 : v > 1 ? 1 : v;
                const BYTE expected = static_cast<BYTE>(v * 255.0f + 0.5f);
                EXPECT_EQ(pa[y * stride + 3 * x + c], expected);
                EXPECT_EQ(pb[y * stride + 3 * x + c], expected);
            }
}

TEST_F(DrawInto, AMatrixMixingChannelsSwapsRedAndBlue) {
    ColorMatrix swap = {};
    // The matrix counts channels as red, green, blue, alpha, the reverse of the colour order in
    // memory. Entries [0][2] and [2][0] exchange red and blue; green, alpha and the constant row
    // pass through.
    swap.m[0][2] = swap.m[2][0] = swap.m[1][1] = swap.m[3][3] = swap.m[4][4] = 1.0f;
    GpBitmap* target = Make(6, 4, PixelFormat32bppRGB);
    ASSERT_EQ(Draw(target, 0, 0, &swap), Ok);
    INT stride = 0;
    const BYTE* p = Pixels(target, &stride, PixelFormat32bppRGB);
    // Memory order blue, green, red: source channel 0 (blue) becomes red.
    EXPECT_EQ(p[0], SourceByte(0, 0, 2));
    EXPECT_EQ(p[1], SourceByte(0, 0, 1));
    EXPECT_EQ(p[2], SourceByte(0, 0, 0));
    // The new bitmap held 0 here, so drawing must have written the fourth byte even though the
    // source has no alpha.
    EXPECT_EQ(p[3], 0xFF);
}

// Uses no fixture, because the first call has to run before GDI+ is started.
TEST(GdiplusStartUp, CallsOutsideStartUpAreRefusedAndTheSeamFailsTheKthCall) {
    host_faults::Reset();
    GpBitmap* bitmap = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat24bppRGB, nullptr, &bitmap),
              GdiplusNotInitialized);
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    EXPECT_NE(token, 0u);
    // Counting starts here: the next GDI+ call is the first and succeeds, and the one after it
    // returns the given status.
    host_faults::FailNth(host_faults::Kind::GdiplusCall, 2, ValueOverflow);
    EXPECT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat24bppRGB, nullptr, &bitmap), Ok);
    GpBitmap* second = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat24bppRGB, nullptr, &second),
              ValueOverflow);
    // A call failed through the seam must not hand out a bitmap.
    EXPECT_EQ(second, nullptr);
    // Allocations are counted apart from the other calls. The failure strikes once, so the second
    // allocation succeeds.
    host_faults::FailNth(host_faults::Kind::GdipAlloc, 1);
    EXPECT_EQ(GdipAlloc(16), nullptr);
    void* block = GdipAlloc(16);
    EXPECT_NE(block, nullptr);
    GdipFree(block);
    GdipDisposeImage(bitmap);
    GdiplusShutdown(token);
    host_faults::Reset();
    // Checked after shutdown, when each start-up and allocation must have been paired with its
    // release.
    EXPECT_EQ(host_gdiplus::Live().startups, 0);
    EXPECT_EQ(host_gdiplus::Live().allocations, 0);
}

TEST(GdiplusStartUp, HugeOrBadSizesAreRefusedBeforeAllocating) {
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    GpBitmap* bitmap = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromScan0(0, 4, 0, PixelFormat24bppRGB, nullptr, &bitmap),
              InvalidParameter);
    EXPECT_EQ(GdipCreateBitmapFromScan0(4, -1, 0, PixelFormat24bppRGB, nullptr, &bitmap),
              InvalidParameter);
    EXPECT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, 0x12345, nullptr, &bitmap), InvalidParameter);
    // One row alone would need 2147483647 * 4 bytes, more than an INT stride can hold, so the size
    // must be worked out without overflow and refused.
    EXPECT_EQ(
        GdipCreateBitmapFromScan0(INT32_MAX, INT32_MAX, 0, PixelFormat32bppRGB, nullptr, &bitmap),
        OutOfMemory);
    // One check covers all four refusals, as none of them may leave a bitmap behind.
    EXPECT_EQ(bitmap, nullptr);
    GdiplusShutdown(token);
}

}  // namespace
