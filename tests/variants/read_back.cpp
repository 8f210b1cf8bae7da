/*
 * Turns the bytes of a written bitmap file back into 0xRRGGBB pixels, and judges those pixels and
 * the file's headers for the tests. The build decides the reader: GDI+ under Windows, otherwise
 * the test parser, whose raw pixel values are turned into colours here through the palette or the
 * channel masks. Both readers fill the same Image, which SameImage then compares with the expected
 * colours. HeadersDescribeTheFile works on the raw bytes alone and decodes nothing, so it also
 * notices header fields that a lenient decoder would ignore.
 */
#include "tests/variants/read_back.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bitmap_file.h"
#include "platform/com_ptr.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/stream_helpers.h"

#ifdef _WIN32
#include "platform/gdiplus_api.h"
#endif

namespace variant_kinds {
namespace {

// Pads with zeros to at least `digits`, so Hex(0xA0B, 6) gives 000A0B and colours line up in
// messages.
std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

#ifdef _WIN32

bool ReadWithPlatform(const std::vector<uint8_t>& file, Image* image, std::string* error) {
    using namespace Gdiplus;
    using namespace Gdiplus::DllExports;
    GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (GdiplusStartup(&token, &input, nullptr) != Ok) {
        *error = "GDI+ did not start";
        return false;
    }
    // Stays false until the pixels are copied; past this point success and failure both run
    // through the clean-up at the end.
    bool ok = false;
    ComPtr<IStream> stream = StreamWithBytes(file);
    GpBitmap* bitmap = nullptr;
    // A stream that could not be made counts as GenericError, so it takes the same path as a
    // refused file.
    const Status decoded =
        stream ? GdipCreateBitmapFromStream(stream.get(), &bitmap) : GenericError;
    if (decoded != Ok) {
        *error = "the platform's decoder refuses the file (Status " +
                 std::to_string(static_cast<int>(decoded)) + ")";
    } else {
        UINT width = 0, height = 0;
        GdipGetImageWidth(bitmap, &width);
        GdipGetImageHeight(bitmap, &height);
        BitmapData data{};
        Rect whole(0, 0, static_cast<INT>(width), static_cast<INT>(height));
        const Status locked =
            GdipBitmapLockBits(bitmap, &whole, ImageLockModeRead, PixelFormat32bppARGB, &data);
        if (locked != Ok) {
            *error = "the platform locks no 32-bit pixels (Status " +
                     std::to_string(static_cast<int>(locked)) + ")";
        } else {
            image->width = static_cast<LONG>(width);
            image->height = static_cast<LONG>(height);
            image->rgb.clear();
            // A 32-bit ARGB pixel lies in memory as blue, green, red, alpha. The bytes 28 1E C8 FF
            // become 0xC81E28, and the alpha is dropped.
            for (UINT y = 0; y < height; ++y) {
                const BYTE* row = static_cast<const BYTE*>(data.Scan0) + y * data.Stride;
                for (UINT x = 0; x < width; ++x)
                    image->rgb.push_back(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16);
            }
            // The copy has to be finished by now, because Scan0 is valid only while the bits are
            // locked.
            GdipBitmapUnlockBits(bitmap, &data);
            ok = true;
        }
        GdipDisposeImage(bitmap);
    }
    // The order matters: GDI+ may read from the stream for as long as the bitmap lives, so the
    // bitmap goes first, then the stream, and GDI+ shuts down last.
    stream.reset();
    GdiplusShutdown(token);
    return ok;
}

#else

// A channel under `mask`, widened to 8 bits.
int Channel(uint32_t value, uint32_t mask) {
    if (mask == 0)
        return 0;
    const auto [shift, bits] = FieldOf(mask);
    const uint32_t v = (value & mask) >> shift;
    // Wider fields keep their top 8 bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
    if (bits >= 8)
        return static_cast<int>(v >> (bits - 8));
    // Repeats the top bits in the freed low ones, so that full intensity stays full: a 5-bit 31
    // gives 248 | 7 = 255, where the shift alone would stop at 248.
    return static_cast<int>(v << (8 - bits) | v >> (2 * bits - 8 > 0 ? 2 * bits - 8 : 0));
}

bool ReadWithParser(const std::vector<uint8_t>& file, Image* image, std::string* error) {
    test_bitmaps::ParsedBitmap parsed;
    if (!test_bitmaps::ReadBitmap(file, &parsed, error))
        return false;
    const int bits = parsed.info.biBitCount;
    std::vector<uint32_t> masks = parsed.masks;
    // Without masks of its own a 16-bit file is 5-5-5, the BI_RGB default.
    if (masks.empty() && bits == 16)
        masks = {0x7C00, 0x03E0, 0x001F};
    if (masks.empty() && bits == 32)
        masks = {0xFF0000, 0xFF00, 0xFF};
    image->width = parsed.width;
    image->height = parsed.height;
    image->rgb.clear();
    for (LONG y = 0; y < parsed.height; ++y) {
        for (LONG x = 0; x < parsed.width; ++x) {
            const uint32_t value = parsed.PixelAt(x, y);
            uint32_t rgb = 0;
            if (bits <= 8) {
                // Checked before the lookup, since a short palette leaves some indices without an
                // entry. On this failure the image keeps its size and the pixels read so far.
                if (value >= parsed.palette.size()) {
                    *error = "a pixel indexes past the palette";
                    return false;
                }
                const RGBQUAD& q = parsed.palette[value];
                rgb = static_cast<uint32_t>(q.rgbRed) << 16 | q.rgbGreen << 8 | q.rgbBlue;
            } else if (bits == 24) {
                // The parser's 24-bit value is used as it is, already in 0xRRGGBB order.
                rgb = value;
            } else {
                rgb = static_cast<uint32_t>(Channel(value, masks[0])) << 16 |
                      Channel(value, masks[1]) << 8 | Channel(value, masks[2]);
            }
            image->rgb.push_back(rgb);
        }
    }
    return true;
}

#endif

}  // namespace

// Finds the lowest set bit, then counts the set bits that follow without a gap: 0x07E0 gives shift
// 5 and 6 bits. An empty mask returns early because the first loop would find no bit to stop at.
// The bound of 32 in the second loop ends masks that reach the top bit, such as 0xFF000000, before
// an undefined shift by 32.
MaskField FieldOf(uint32_t mask) {
    MaskField field;
    if (mask == 0)
        return field;
    while (!(mask >> field.shift & 1))
        ++field.shift;
    while (field.shift + field.bits < 32 && (mask >> (field.shift + field.bits) & 1))
        ++field.bits;
    return field;
}

bool ReadBack(const std::vector<uint8_t>& file, Image* image, std::string* error) {
#ifdef _WIN32
    return ReadWithPlatform(file, image, error);
#else
    return ReadWithParser(file, image, error);
#endif
}

::testing::AssertionResult SameImage(const std::vector<uint32_t>& expected, LONG width, LONG height,
                                     const Image& actual, int tolerance) {
    if (actual.width != width || actual.height != height)
        return ::testing::AssertionFailure()
               << "the file holds " << actual.width << " x " << actual.height << ", expected "
               << width << " x " << height;
    size_t wrong = 0;
    int worst = 0;
    std::string shown;
    // Pixels are stored row by row, so index 15 in an image 13 wide is reported as (2, 1).
    for (size_t i = 0; i < expected.size() && i < actual.rgb.size(); ++i) {
        int difference = 0;
        for (int shift : {16, 8, 0}) {
            const int e = expected[i] >> shift & 0xFF;
            const int a = actual.rgb[i] >> shift & 0xFF;
            difference = std::max(difference, std::abs(e - a));
        }
        // A pixel is judged by its worst channel, not by the sum of the three.
        if (difference > tolerance) {
            // Every pixel out of tolerance is counted, but only the first four are spelled out, to
            // keep the message short.
            if (++wrong <= 4)
                shown += " (" + std::to_string(i % width) + ", " + std::to_string(i / width) +
                         ") reads " + Hex(actual.rgb[i], 6) + " for " + Hex(expected[i], 6) + ";";
            worst = std::max(worst, difference);
        }
    }
    if (wrong > 0)
        return ::testing::AssertionFailure()
               << wrong << " of " << expected.size() << " pixels off by more than " << tolerance
               << " (worst " << worst << "):" << shown;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult HeadersDescribeTheFile(const std::vector<uint8_t>& file) {
    using test_bitmaps::ReadLe16;
    using test_bitmaps::ReadLe32;
    // 54 is the 14-byte file header plus the 40-byte info header, and 0x4D42 is "BM" read as
    // little-endian. Stopping here keeps the fixed-offset reads below inside the file.
    if (file.size() < 54 || ReadLe16(file, 0) != 0x4D42)
        return ::testing::AssertionFailure() << "no bitmap file (" << file.size() << " bytes)";
    const uint32_t fileSize = ReadLe32(file, 2);
    const uint32_t offBits = ReadLe32(file, 10);
    const uint32_t infoBytes = ReadLe32(file, 14);
    const int32_t width = static_cast<int32_t>(ReadLe32(file, 18));
    const int32_t height = static_cast<int32_t>(ReadLe32(file, 22));
    const uint16_t planes = ReadLe16(file, 26);
    const uint16_t bits = ReadLe16(file, 28);
    const uint32_t compression = ReadLe32(file, 30);
    const uint32_t colours = ReadLe32(file, 46);
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    bool bad = false;
    // Gathers complaints instead of returning at the first, so one failure lists all that is wrong
    // with the headers.
    auto complain = [&](const std::string& what) {
        failure << (bad ? "; " : "") << what;
        bad = true;
    };
    if (infoBytes != 40)
        complain("biSize " + std::to_string(infoBytes) +
                 ", but 40 bytes of info header are written");
    if (planes != 1)
        complain("biPlanes " + std::to_string(planes));
    if (fileSize != file.size())
        complain("bfSize " + std::to_string(fileSize) + " for " + std::to_string(file.size()) +
                 " bytes");
    if (compression != BI_RGB && compression != BI_BITFIELDS)
        complain("biCompression " + std::to_string(compression) + " over uncompressed rows");
    if (compression == BI_BITFIELDS && bits != 16 && bits != 32)
        complain("bit fields at " + std::to_string(bits) + " bits");
    // Three 4-byte masks and 4 bytes per palette entry, summed in 64 bits so that a huge colour
    // count cannot wrap. A bit-field file without a palette needs bfOffBits of at least 54 + 12 =
    // 66.
    const uint64_t tables = (compression == BI_BITFIELDS ? 12u : 0u) + 4ull * colours;
    if (offBits < 54 + tables)
        complain("bfOffBits " + std::to_string(offBits) + " inside the masks and the " +
                 std::to_string(colours) + "-entry palette");
    // A colour count of 0 in an indexed file means the full palette, which the sum above does not
    // include. At 8 bits that is 4 << 8 = 1024 bytes, so the pixels start at 1078 or later.
    if (bits <= 8 && colours == 0 && offBits < 54 + (4u << bits))
        complain("an indexed file without its palette");
    const uint64_t stride = test_bitmaps::StandardStride(width, bits);
    // A negative height marks a top-down file. It is widened before the sign changes, as the
    // lowest 32-bit value has no positive counterpart.
    const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    // A stride of 0 is refused separately, because empty rows would fit anywhere. Bytes left over
    // after the last row are accepted.
    if (stride == 0 || offBits + stride * rows > file.size())
        complain(std::to_string(rows) + " rows of " + std::to_string(stride) +
                 " bytes do not fit after bfOffBits " + std::to_string(offBits));
    if (bad)
        return failure;
    return ::testing::AssertionSuccess();
}

}  // namespace variant_kinds
