/*
 * Turns a Raster into the bytes of an uncompressed bitmap file, and such bytes back into a
 * 3-channel Raster, entirely in memory. Encoding appends headers, palette and rows to a vector in
 * file order through Put16 and Put32. Decoding reads header fields at fixed offsets, settles
 * masks, palette and pixel offset from them, and converts the rows last. Both directions take the
 * padded row length from StoredRowBytes. Failed checks leave through Fail, and the finished raster
 * or byte vector is handed over only at the end, so a refused input leaves the caller's old one in
 * place.
 */
#include "tools/tamoscn-chart/bmp_codec.h"

#include <cstring>

#include "platform/little_endian.h"

namespace chart {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kRgb = 0;        // no compression
constexpr uint32_t kBitFields = 3;  // plain pixels described by channel masks

using little_endian::Read16;
using little_endian::Read32;

// Stores the low 16 bits, low byte first; anything above them is dropped, so the caller must pass
// a value that fits.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Bytes per stored row: pixels × bits rounded up to whole 32-bit words.
uint64_t StoredRowBytes(uint64_t width, unsigned bits) {
    // Three pixels of 24 bits make 72 bits: (72 + 31) / 32 = 3 words, so 12 bytes, of which 3 are
    // padding.
    return (width * bits + 31) / 32 * 4;
}

// A channel mask as a shift and a width, so that any contiguous mask maps to 0..255.
struct Channel {
    unsigned shift = 0;
    unsigned width = 0;
    uint8_t Extract(uint32_t pixel, uint32_t mask) const {
        uint32_t v = (pixel & mask) >> shift;
        // Shifting a 32-bit value by 32 is undefined, so a mask covering the whole pixel gets its
        // maximum spelled out.
        uint32_t max = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
        // Scales 0..max to 0..255, rounded to nearest: in a 5-bit channel (max 31) the value 16
        // gives (4080 + 15) / 31 = 132, while 8-bit channels come out unchanged. The product needs
        // 64 bits because wide channels times 255 overflow 32. A width of 0 would divide by zero,
        // so the channel must have been filled by MaskToChannel.
        return uint8_t((uint64_t(v) * 255 + max / 2) / max);
    }
};

bool MaskToChannel(uint32_t mask, Channel* channel) {
    // The loop that looks for the lowest set bit would never find one in a zero mask.
    if (mask == 0)
        return false;
    unsigned shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    uint32_t rest = mask >> shift;
    // Adding 1 to an unbroken run of low ones clears them all, so the AND is zero: 0xFF & 0x100
    // passes, 5 & 6 = 4 does not. A mask of all 32 ones wraps to 0 and passes too.
    if (rest & (rest + 1))
        return false;  // not one contiguous run of ones
    unsigned width = 0;
    while (width < 32 && (rest >> width) & 1u)
        ++width;
    *channel = {shift, width};
    return true;
}

// Always returns false, so a check can report and leave in one statement; a null `error` drops the
// message.
bool Fail(std::string* error, const std::string& message) {
    if (error)
        *error = message;
    return false;
}

}  // namespace

int32_t DpiToPelsPerMeter(int dpi) {
    // 10000 / 254 is the number of inches in a metre, about 39.37, so 300 dpi gives 11811.02 and
    // is stored as 11811. Adding 0.5 before the cut rounds correctly for positive values only.
    return int32_t(dpi * 10000.0 / 254.0 + 0.5);
}

bool EncodeBmp(const Raster& image, int bits, int dpi, std::vector<uint8_t>* file,
               std::string* error) {
    // The buffer must match the stated size exactly, because the row loop below reads every pixel
    // without further checks.
    if (!SizeIsAcceptable(image.width, image.height) ||
        image.pixels.size() != image.RowBytes() * size_t(image.height)) {
        return Fail(error, "image size out of range");
    }
    if (!(image.channels == 1 && bits == 8) &&
        !(image.channels == 3 && (bits == 24 || bits == 32))) {
        return Fail(error, "a grey image is written with 8 bits, a colour image with 24 or 32");
    }
    const uint32_t paletteEntries = bits == 8 ? 256 : 0;
    // 14 + 40 = 54 bytes without a palette, or 54 + 4 * 256 = 1078 for a grey image.
    const uint32_t offBits = uint32_t(kFileHeaderSize) + kInfoHeaderSize + 4 * paletteEntries;
    const uint64_t rowBytes = StoredRowBytes(uint64_t(image.width), unsigned(bits));
    const uint64_t imageBytes = rowBytes * uint64_t(image.height);
    // The total and the offset are stored in 32-bit fields, so the sum is made in 64 bits and
    // refused before it could be cut.
    if (offBits + imageBytes > 0xFFFFFFFFu)
        return Fail(error, "image too large for a bitmap file");
    const int32_t pelsPerMeter = DpiToPelsPerMeter(dpi);

    std::vector<uint8_t> out;
    out.reserve(size_t(offBits + imageBytes));
    Put16(out, 0x4D42);  // "BM"
    Put32(out, uint32_t(offBits + imageBytes));
    Put32(out, 0);  // both reserved fields
    Put32(out, offBits);
    Put32(out, kInfoHeaderSize);
    Put32(out, uint32_t(image.width));
    Put32(out, uint32_t(image.height));  // positive: bottom row first
    Put16(out, 1);
    Put16(out, uint32_t(bits));
    Put32(out, kRgb);
    Put32(out, uint32_t(imageBytes));
    Put32(out, uint32_t(pelsPerMeter));
    Put32(out, uint32_t(pelsPerMeter));
    Put32(out, paletteEntries);
    Put32(out, paletteEntries);
    // Entry i repeats the level in blue, green and red with a zero fourth byte, so 128 becomes
    // 0x00808080 and a grey pixel can be stored as its own index.
    for (uint32_t i = 0; i < paletteEntries; ++i)
        Put32(out, i * 0x010101u);

    // An 850-pixel grey row is stored in 852 bytes, leaving 2 to fill; 32-bit rows need none.
    const size_t padding = size_t(rowBytes) - size_t(image.width) * size_t(bits / 8);
    for (int y = image.height - 1; y >= 0; --y) {
        const uint8_t* p = image.Row(y);
        for (int x = 0; x < image.width; ++x) {
            if (bits == 8) {
                out.push_back(p[x]);
            } else {
                const uint8_t* rgb = p + size_t(x) * 3;
                // The file keeps blue first, the raster red first; DecodeBmp swaps them back the
                // same way.
                out.push_back(rgb[2]);
                out.push_back(rgb[1]);
                out.push_back(rgb[0]);
                if (bits == 32)
                    out.push_back(0);
            }
        }
        out.insert(out.end(), padding, 0);
    }
    *file = std::move(out);
    return true;
}

bool DecodeBmp(const uint8_t* data, size_t size, Raster* image, BmpInfo* info, std::string* error) {
    // All checks first, in file order; nothing is allocated until the file is known to hold
    // every byte that the headers promise.
    if (!data || size < kFileHeaderSize + kInfoHeaderSize) {
        return Fail(error, "too short for a bitmap file (" + std::to_string(size) + " bytes)");
    }
    if (data[0] != 'B' || data[1] != 'M')
        return Fail(error, "not a bitmap file (no 'BM' mark)");
    const uint32_t offBits = Read32(data + 10);
    const uint8_t* h = data + kFileHeaderSize;
    const uint32_t headerSize = Read32(h);
    // 40 is the plain info header; 52 to 124 are its longer versions, which begin the same.
    if (headerSize < kInfoHeaderSize || headerSize > 124) {
        return Fail(error, "unsupported info header size " + std::to_string(headerSize));
    }
    // Together with the minimum size above, this puts the first 40 header bytes inside the data,
    // which the field reads below rely on.
    if (kFileHeaderSize + headerSize > size)
        return Fail(error, "info header cut short");
    const int32_t width = int32_t(Read32(h + 4));
    const int32_t heightField = int32_t(Read32(h + 8));
    const uint16_t planes = Read16(h + 12);
    const uint16_t bits = Read16(h + 14);
    const uint32_t compression = Read32(h + 16);
    const uint32_t coloursUsed = Read32(h + 32);

    // The magnitude is taken in 64 bits: -2^31 has no 32-bit positive counterpart.
    const int64_t height = heightField < 0 ? -int64_t(heightField) : int64_t(heightField);
    if (!SizeIsAcceptable(width, height)) {
        return Fail(error, "image size " + std::to_string(width) + " x " +
                               std::to_string(heightField) + " out of range");
    }
    if (planes != 1)
        return Fail(error, "plane count " + std::to_string(planes) + " is not 1");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return Fail(error, "unsupported bit depth " + std::to_string(bits));
    }
    uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};  // red, green, blue
    size_t paletteStart = kFileHeaderSize + headerSize;
    // Bit fields at any other depth fall through to the refusal below, since kBitFields is not
    // kRgb.
    if (compression == kBitFields && bits == 32) {
        // The masks follow a plain info header, or sit inside a longer one.
        const uint8_t* m = h + kInfoHeaderSize;
        if (headerSize == kInfoHeaderSize) {
            if (paletteStart + 12 > size)
                return Fail(error, "channel masks cut short");
            // Masks after a plain header push the earliest pixel offset from 54 to 66.
            paletteStart += 12;
        }
        for (int i = 0; i < 3; ++i)
            masks[i] = Read32(m + 4 * i);
    } else if (compression != kRgb) {
        return Fail(error, "compressed bitmaps are not supported (compression " +
                               std::to_string(compression) + ")");
    }
    Channel channels[3];
    // Runs for the default masks as well, which give shifts 16, 8 and 0 and widths of 8, so plain
    // 32-bit pixels take the same path as masked ones.
    for (int i = 0; i < 3; ++i) {
        if (!MaskToChannel(masks[i], &channels[i]))
            return Fail(error, "invalid channel mask");
    }

    uint32_t paletteEntries = 0;
    if (bits <= 8) {
        const uint32_t maxEntries = 1u << bits;
        if (coloursUsed > maxEntries) {
            return Fail(error, "palette of " + std::to_string(coloursUsed) + " entries for " +
                                   std::to_string(bits) + "-bit pixels");
        }
        // A count of 0 stands for the full palette, such as 16 entries for 4-bit pixels.
        paletteEntries = coloursUsed ? coloursUsed : maxEntries;
    }
    // Must come before the two subtractions below: they are unsigned and would wrap if the offset
    // lay before the palette or past the end.
    if (offBits < paletteStart || offBits > size) {
        return Fail(error, "pixel data offset " + std::to_string(offBits) +
                               " outside the file or inside its headers");
    }
    // A palette shorter than declared is read as far as it goes before the pixel data.
    const uint32_t paletteRoom = uint32_t((offBits - paletteStart) / 4);
    // With 4-bit pixels at offset 94 and a palette from 54, there is room for (94 - 54) / 4 = 10
    // of 16 entries; indexes 10 to 15 stay black.
    const uint32_t paletteRead = paletteEntries < paletteRoom ? paletteEntries : paletteRoom;
    const uint64_t rowBytes = StoredRowBytes(uint64_t(width), bits);
    if (rowBytes * uint64_t(height) > size - offBits) {
        return Fail(error, "pixel data cut short: " + std::to_string(size - offBits) +
                               " bytes for " + std::to_string(height) + " rows of " +
                               std::to_string(rowBytes));
    }

    // Indexes beyond the palette read as black; a file with no palette at all for its indexed
    // pixels reads as an even grey ramp, the usual meaning of such files.
    uint8_t palette[256][3] = {};
    for (uint32_t i = 0; i < paletteRead; ++i) {
        const uint8_t* q = data + paletteStart + 4 * i;
        palette[i][0] = q[2];
        palette[i][1] = q[1];
        palette[i][2] = q[0];
    }
    if (bits <= 8 && paletteRead == 0) {
        const uint32_t n = 1u << bits;
        for (uint32_t i = 0; i < n; ++i) {
            // Dividing by n - 1 makes the last index white: 4-bit levels go up in steps of 17, and
            // 1-bit pixels are 0 or 255.
            palette[i][0] = palette[i][1] = palette[i][2] = uint8_t(i * 255 / (n - 1));
        }
    }

    Raster out(width, int(height), 3);
    const bool topDown = heightField < 0;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* src = data + offBits + size_t(y) * size_t(rowBytes);
        // In a bottom-up file the first stored row is the lowest one, so it lands at height - 1.
        uint8_t* dst = out.Row(int(topDown ? y : height - 1 - y));
        for (int32_t x = 0; x < width; ++x, dst += 3) {
            if (bits <= 8) {
                unsigned index;
                if (bits == 8) {
                    index = src[x];
                } else if (bits == 4) {
                    // The left pixel of each pair sits in the high half of the byte: x = 5 reads
                    // the low half of byte 2.
                    index = (src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
                } else {
                    // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
                    index = (src[x / 8] >> (7 - x % 8)) & 1;
                }
                std::memcpy(dst, palette[index], 3);
            } else if (bits == 24) {
                const uint8_t* p = src + size_t(x) * 3;
                dst[0] = p[2];
                dst[1] = p[1];
                dst[2] = p[0];
            } else {
                const uint32_t pixel = Read32(src + size_t(x) * 4);
                for (int c = 0; c < 3; ++c)
                    dst[c] = channels[c].Extract(pixel, masks[c]);
            }
        }
    }
    // `info` may be null, as when LoadBitmap calls this.
    if (info)
        *info = {width, int(height), bits, topDown};
    *image = std::move(out);
    return true;
}

}  // namespace chart
