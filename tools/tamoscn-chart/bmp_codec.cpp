#include "tools/tamoscn-chart/bmp_codec.h"

#include <cstring>

#include "engine/source_checks.h"
#include "platform/bitmap_format.h"
#include "platform/little_endian.h"

namespace chart {
namespace {

using bitmap_format::kFileHeaderBytes;
using bitmap_format::kHeadersBytes;
using bitmap_format::kMasksAfterInfo;
using bitmap_format::kMasksBytes;
using little_endian::Read16;
using little_endian::Read32;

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

// Where a checked file keeps its pixels and how to read them.
struct Layout {
    int32_t width = 0;
    int64_t height = 0;  // rows, positive
    bool topDown = false;
    uint16_t bits = 0;
    uint32_t offBits = 0;
    uint64_t rowBytes = 0;
    bitmap_format::Masks masks{};  // 16 and 32 bits
    Channel channels[3];           // red, green, blue
    uint64_t paletteStart = 0;
    uint64_t paletteEntries = 0;  // declared (or implied) for indexed pixels
};

// Beside the engine's kinds, two that it does not adjust, and so delivers as the driver wrote
// them, still have their before-and-after drawn: 4-bit palettes, and 32-bit bit fields of masks
// other than blue-green-red in whole bytes.
bool DrawnAsDelivered(WORD bits, DWORD compression) {
    return (bits == 4 && compression == BI_RGB) || (bits == 32 && compression == BI_BITFIELDS);
}

// The pixel kind, by the engine's table of kinds (and the two above), and its masks.
bool ReadKind(const uint8_t* data, size_t size, const BITMAPINFOHEADER& info, Layout* layout,
              std::string* error) {
    const DWORD compression = info.biCompression;
    const bool bitFields = compression == BI_BITFIELDS;
    if ((compression != BI_RGB && !bitFields) || (bitFields && !HasBitFieldKind(info.biBitCount)))
        return Fail(error, "compressed bitmaps are not supported (compression " +
                               std::to_string(compression) + ")");
    bitmap_format::Masks masks{};
    if (bitFields) {
        if (kFileHeaderBytes + kMasksAfterInfo + kMasksBytes > size)
            return Fail(error, "channel masks cut short");
        const uint8_t* m = data + kFileHeaderBytes + kMasksAfterInfo;
        masks = {Read32(m), Read32(m + 4), Read32(m + 8)};
    }
    if (const PageKind* kind = FindPageKind(info.biBitCount, compression, masks))
        masks = kind->masks;
    else if (!DrawnAsDelivered(info.biBitCount, compression))
        return Fail(error, bitFields ? "unsupported channel masks for " +
                                           std::to_string(info.biBitCount) + "-bit pixels"
                                     : "unsupported bit depth " + std::to_string(info.biBitCount));
    layout->masks = masks;
    if (info.biBitCount == 16 || info.biBitCount == 32) {
        const uint32_t fields[3] = {masks.red, masks.green, masks.blue};
        for (int i = 0; i < 3; ++i)
            if (!MaskToChannel(fields[i], &layout->channels[i]))
                return Fail(error, "invalid channel mask");
    }
    return true;
}

// The headers, in file order: signature, info header size, sides, planes, kind, palette.
bool ReadHeaders(const uint8_t* data, size_t size, Layout* layout, std::string* error) {
    if (!data || size < kHeadersBytes)
        return Fail(error, "too short for a bitmap file (" + std::to_string(size) + " bytes)");
    const BITMAPFILEHEADER file = bitmap_format::ReadFileHeader(data);
    if (file.bfType != kBitmapFileType)
        return Fail(error, "not a bitmap file (no 'BM' mark)");
    const BITMAPINFOHEADER info = bitmap_format::ReadInfoHeader(data + kFileHeaderBytes);
    if (info.biSize < kLeastInfoHeaderBytes || info.biSize > kMostInfoHeaderBytes)
        return Fail(error, "unsupported info header size " + std::to_string(info.biSize));
    if (kFileHeaderBytes + info.biSize > size)
        return Fail(error, "info header cut short");
    const int64_t height = static_cast<int64_t>(bitmap_format::RowCount(info.biHeight));
    if (!SizeIsAcceptable(info.biWidth, height)) {
        return Fail(error, "image size " + std::to_string(info.biWidth) + " x " +
                               std::to_string(info.biHeight) + " out of range");
    }
    if (info.biPlanes != 1)
        return Fail(error, "plane count " + std::to_string(info.biPlanes) + " is not 1");
    if (!ReadKind(data, size, info, layout, error))
        return false;
    const uint16_t bits = info.biBitCount;
    layout->width = info.biWidth;
    layout->height = height;
    layout->topDown = info.biHeight < 0;
    layout->bits = bits;
    layout->offBits = file.bfOffBits;
    layout->rowBytes = bitmap_format::RowBytes(uint64_t(info.biWidth), bits);
    layout->paletteStart = kFileHeaderBytes + DibPaletteOffset(info);
    if (bits <= 8) {
        const uint32_t maxEntries = 1u << bits;
        if (info.biClrUsed > maxEntries) {
            return Fail(error, "palette of " + std::to_string(info.biClrUsed) + " entries for " +
                                   std::to_string(bits) + "-bit pixels");
        }
        layout->paletteEntries = PaletteEntries(info);
    }
    return true;
}

// The pixel data against the file's length: it must start after the headers and hold every row.
bool CheckPixelData(const Layout& layout, size_t size, std::string* error) {
    if (layout.offBits < layout.paletteStart || layout.offBits > size) {
        return Fail(error, "pixel data offset " + std::to_string(layout.offBits) +
                               " outside the file or inside its headers");
    }
    if (layout.rowBytes * uint64_t(layout.height) > size - layout.offBits) {
        return Fail(error, "pixel data cut short: " + std::to_string(size - layout.offBits) +
                               " bytes for " + std::to_string(layout.height) + " rows of " +
                               std::to_string(layout.rowBytes));
    }
    return true;
}

// Indexes beyond the palette read as black; a file with no palette at all for its indexed
// pixels reads as an even grey ramp, the usual meaning of such files. A palette shorter than
// declared is read as far as it goes before the pixel data.
void ReadPalette(const uint8_t* data, const Layout& layout, uint8_t (*palette)[3]) {
    const uint64_t room = (layout.offBits - layout.paletteStart) / 4;
    const uint64_t read = layout.paletteEntries < room ? layout.paletteEntries : room;
    for (uint64_t i = 0; i < read; ++i) {
        const uint8_t* q = data + layout.paletteStart + 4 * i;
        palette[i][0] = q[2];
        palette[i][1] = q[1];
        palette[i][2] = q[0];
    }
    if (layout.bits <= 8 && read == 0) {
        const uint32_t n = 1u << layout.bits;
        for (uint32_t i = 0; i < n; ++i)
            palette[i][0] = palette[i][1] = palette[i][2] = uint8_t(i * 255 / (n - 1));
    }
}

void DecodeRow(const uint8_t* src, const Layout& layout, const uint8_t (*palette)[3],
               uint8_t* dst) {
    const uint32_t masks[3] = {layout.masks.red, layout.masks.green, layout.masks.blue};
    for (int32_t x = 0; x < layout.width; ++x, dst += 3) {
        if (layout.bits <= 8) {
            // Indexes are packed from each byte's high bits down.
            const size_t bit = size_t(x) * layout.bits;
            const unsigned index =
                (src[bit / 8] >> (8 - layout.bits - bit % 8)) & ((1u << layout.bits) - 1);
            std::memcpy(dst, palette[index], 3);
        } else if (layout.bits == 24) {
            const uint8_t* p = src + size_t(x) * 3;
            dst[0] = p[2];
            dst[1] = p[1];
            dst[2] = p[0];
        } else {
            const uint32_t pixel =
                layout.bits == 16 ? Read16(src + size_t(x) * 2) : Read32(src + size_t(x) * 4);
            for (int c = 0; c < 3; ++c)
                dst[c] = layout.channels[c].Extract(pixel, masks[c]);
        }
    }
}

}  // namespace

int32_t DpiToPelsPerMeter(int dpi) {
    // 10000 / 254 is the number of inches in a metre, about 39.37, so 300 dpi gives 11811.02 and
    // is stored as 11811. Adding 0.5 before the cut rounds correctly for positive values only.
    return int32_t(dpi * 10000.0 / 254.0 + 0.5);
}

bool EncodeBmp(const Raster& image, int bits, int dpi, std::vector<uint8_t>* file,
               std::string* error) {
    if (!SizeIsAcceptable(image.width, image.height) ||
        image.pixels.size() != image.RowBytes() * size_t(image.height)) {
        return Fail(error, "image size out of range");
    }
    if (!(image.channels == 1 && bits == 8) &&
        !(image.channels == 3 && (bits == 24 || bits == 32))) {
        return Fail(error, "a grey image is written with 8 bits, a colour image with 24 or 32");
    }
    const uint32_t paletteEntries = bits == 8 ? 256 : 0;
    const uint64_t rowBytes = bitmap_format::RowBytes(uint64_t(image.width), unsigned(bits));
    if (kHeadersBytes + 4 * paletteEntries + rowBytes * uint64_t(image.height) > 0xFFFFFFFFu)
        return Fail(error, "image too large for a bitmap file");
    // Positive height: bottom row first.
    const bitmap_format::Headers headers = bitmap_format::UncompressedHeaders(
        image.width, image.height, WORD(bits), paletteEntries, DpiToPelsPerMeter(dpi));

    std::vector<uint8_t> out(headers.file.bfSize);
    bitmap_format::StoreHeaders(headers, out.data());
    for (uint32_t i = 0; i < paletteEntries; ++i)
        little_endian::Write32(out.data() + kHeadersBytes + 4 * i, i * 0x010101u);
    uint8_t* row = out.data() + headers.file.bfOffBits;
    for (int y = image.height - 1; y >= 0; --y, row += rowBytes) {
        const uint8_t* p = image.Row(y);
        uint8_t* to = row;
        for (int x = 0; x < image.width; ++x) {
            if (bits == 8) {
                *to++ = p[x];
                continue;
            }
            const uint8_t* rgb = p + size_t(x) * 3;
            *to++ = rgb[2];
            *to++ = rgb[1];
            *to++ = rgb[0];
            if (bits == 32)
                *to++ = 0;
        }
    }
    *file = std::move(out);
    return true;
}

bool DecodeBmp(const uint8_t* data, size_t size, Raster* image, BmpInfo* info, std::string* error) {
    // All checks first, in file order; nothing is allocated until the file is known to hold
    // every byte that the headers promise.
    Layout layout;
    if (!ReadHeaders(data, size, &layout, error) || !CheckPixelData(layout, size, error))
        return false;
    uint8_t palette[256][3] = {};
    ReadPalette(data, layout, palette);
    Raster out(layout.width, int(layout.height), 3);
    for (int64_t y = 0; y < layout.height; ++y) {
        const uint8_t* src = data + layout.offBits + size_t(y) * size_t(layout.rowBytes);
        DecodeRow(src, layout, palette, out.Row(int(layout.topDown ? y : layout.height - 1 - y)));
    }
    if (info)
        *info = {layout.width, int(layout.height), layout.bits, layout.topDown};
    *image = std::move(out);
    return true;
}

}  // namespace chart
