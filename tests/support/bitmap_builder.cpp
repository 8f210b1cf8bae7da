/*
 * Turns pixel values and header settings into the bytes of a bitmap file, and such bytes back into
 * headers, tables and rows. The builder's setters only record state; Build then sizes the parts,
 * fills both headers, applies the edits and writes everything into one buffer. ReadBitmap walks
 * the parts in the same order and checks each against the file's length before copying it. Pixels
 * are held in displayed order on both sides and flipped only where stored rows are written or
 * read. EncodePixel and DecodePixel mirror each other, so a change to one needs its counterpart in
 * the other.
 */
#include "tests/support/bitmap_builder.h"

#include <array>
#include <cstring>
#include <utility>

#include "platform/little_endian.h"

namespace test_bitmaps {

namespace {

// Both structs are copied to and from the file with memcpy, so their layout in memory must be the
// file's: 14 and 40 bytes with no padding between fields.
constexpr size_t kFileHeaderBytes = sizeof(BITMAPFILEHEADER);
constexpr size_t kInfoHeaderBytes = sizeof(BITMAPINFOHEADER);
constexpr DWORD kSrgbColourSpace = 0x73524742;  // 'sRGB'
constexpr DWORD kImagesIntent = 4;

// Info headers from 52 bytes on carry the masks themselves; the 64-byte revision of the older
// system has other fields there.
bool MasksInHeader(size_t infoBytes) {
    // Build and ReadBitmap both ask this function, which keeps them agreed on whether masks take
    // up room after the header.
    return infoBytes >= 52 && infoBytes != 64;
}

// One row of palette indices in run-length form (BI_RLE4 for 4 bits, BI_RLE8 for 8): runs of
// two or more equal pixels as (count, value), stretches of three or more that hold no such run
// as literals (0, count, values, padded to a 16-bit boundary), anything shorter as runs of one.
void EncodeRunLengthRow(const uint32_t* row, size_t width, int bitCount,
                        std::vector<uint8_t>* out) {
    // Pixels are compared after masking to the depth, so in 8 bits 0x105 and 0x05 count as equal
    // and extend the same run.
    auto value = [&](size_t x) { return static_cast<uint8_t>(row[x] & ((1u << bitCount) - 1)); };
    // A 4-bit run byte holds two pixels that the decoder alternates between; repeating the value
    // in both halves makes the whole run one colour.
    auto runByte = [&](uint8_t v) { return bitCount == 4 ? static_cast<uint8_t>(v << 4 | v) : v; };
    size_t x = 0;
    while (x < width) {
        size_t run = 1;
        // The count is stored in one byte, hence the limit: 300 equal pixels become a run of 255
        // and one of 45.
        while (x + run < width && run < 255 && value(x + run) == value(x))
            ++run;
        if (run >= 2) {
            out->push_back(static_cast<uint8_t>(run));
            out->push_back(runByte(value(x)));
            x += run;
            continue;
        }
        // The stretch stops before the first pixel that equals its right neighbour, leaving that
        // pair to the next pass as a run. The run found above was 1, so the first pixel always
        // qualifies and literal is at least 1.
        size_t literal = 0;
        while (x + literal < width && literal < 254 &&
               !(x + literal + 1 < width && value(x + literal) == value(x + literal + 1)))
            ++literal;
        // After a zero byte, the values 0, 1 and 2 are escapes (end of line, end of bitmap,
        // delta), so a literal count has to be 3 or more.
        if (literal < 3) {
            for (size_t i = 0; i < literal; ++i) {
                out->push_back(1);
                out->push_back(runByte(value(x + i)));
            }
            x += literal;
            continue;
        }
        out->push_back(0);
        out->push_back(static_cast<uint8_t>(literal));
        const size_t start = out->size();
        // Two pixels share a byte, the left one in the high half, and an odd last pixel gets a
        // zero low half. The pixels 1 2 3 4 5 give 00 05 12 34 50 and then a padding 00.
        if (bitCount == 4) {
            for (size_t i = 0; i < literal; i += 2) {
                const uint8_t high = value(x + i);
                const uint8_t low = i + 1 < literal ? value(x + i + 1) : 0;
                out->push_back(static_cast<uint8_t>(high << 4 | low));
            }
        } else {
            for (size_t i = 0; i < literal; ++i)
                out->push_back(value(x + i));
        }
        // Parity is taken from the start of this literal's values, not from the start of the row;
        // the count byte never includes the padding.
        if ((out->size() - start) % 2 != 0)
            out->push_back(0);
        x += literal;
    }
}

void EncodePixel(uint8_t* row, LONG x, int bitCount, uint32_t value) {
    switch (bitCount) {
        case 1:
        case 2:
        case 4: {
            // Leftmost pixel in the most significant bits.
            const int perByte = 8 / bitCount;
            // For 2 bits and x = 5, perByte is 4 and x % 4 is 1, so the shift is (3 - 1) * 2 = 4:
            // bits 4 and 5 of byte 1.
            const int shift = (perByte - 1 - x % perByte) * bitCount;
            const uint8_t mask = static_cast<uint8_t>(((1u << bitCount) - 1) << shift);
            uint8_t& byte = row[x / perByte];
            // Clears the pixel's own bits before setting them, so neighbours in the same byte
            // survive and excess high bits of value are dropped.
            byte = static_cast<uint8_t>((byte & ~mask) | ((value << shift) & mask));
            break;
        }
        case 8:
            row[x] = static_cast<uint8_t>(value);
            break;
        case 16:
            row[2 * x] = static_cast<uint8_t>(value);
            row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
            break;
        case 24:
            row[3 * x] = static_cast<uint8_t>(value);  // blue
            row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
            break;
        case 32:
            for (int i = 0; i < 4; ++i)
                row[4 * x + i] = static_cast<uint8_t>(value >> (8 * i));
            break;
        // Any other depth leaves the row as it was; DecodePixel answers 0 for it.
        default:
            break;
    }
}

uint32_t DecodePixel(const uint8_t* row, LONG x, int bitCount) {
    switch (bitCount) {
        case 1:
        case 2:
        case 4: {
            const int perByte = 8 / bitCount;
            const int shift = (perByte - 1 - x % perByte) * bitCount;
            return (row[x / perByte] >> shift) & ((1u << bitCount) - 1);
        }
        case 8:
            return row[x];
        case 16:
            return row[2 * x] | (row[2 * x + 1] << 8);
        case 24:
            return row[3 * x] | (row[3 * x + 1] << 8) |
                   (static_cast<uint32_t>(row[3 * x + 2]) << 16);
        case 32: {
            uint32_t value = 0;
            // Each byte is widened to unsigned before shifting, because a byte of 0x80 or more
            // shifted by 24 would not fit a signed int.
            for (int i = 0; i < 4; ++i)
                value |= static_cast<uint32_t>(row[4 * x + i]) << (8 * i);
            return value;
        }
        default:
            return 0;
    }
}

}  // namespace

size_t StandardStride(LONG width, int bitCount) {
    if (width <= 0 || bitCount <= 0)
        return 0;
    // Rounds the row's bits up to whole 32-bit units. Five pixels of 24 bits are 120 bits: (120 +
    // 31) / 32 = 4 units, 16 bytes, the last one padding.
    return ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
}

std::vector<RGBQUAD> GreyPalette(int entries) {
    std::vector<RGBQUAD> palette(entries > 0 ? entries : 0);
    for (int i = 0; i < entries; ++i) {
        // The integer division spreads the levels so the last entry is exactly 255: four entries
        // give 0, 85, 170, 255. A single entry is black, which also avoids dividing by zero.
        const BYTE level = static_cast<BYTE>(entries > 1 ? i * 255 / (entries - 1) : 0);
        palette[i] = RGBQUAD{level, level, level, 0};
    }
    return palette;
}

BitmapBuilder::BitmapBuilder(LONG width, LONG height, int bitCount)
    : width_(width), height_(height), bitCount_(bitCount) {
    // Deeper bitmaps start with an empty palette, so their biClrUsed is 0 unless Palette()
    // supplies entries.
    if (bitCount_ <= 8)
        palette_ = GreyPalette(1 << bitCount_);
    if (width_ > 0 && height_ > 0)
        pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
}

BitmapBuilder& BitmapBuilder::TopDown(bool topDown) {
    topDown_ = topDown;
    return *this;
}

BitmapBuilder& BitmapBuilder::Palette(std::vector<RGBQUAD> palette) {
    palette_ = std::move(palette);
    return *this;
}

BitmapBuilder& BitmapBuilder::BitFields(DWORD red, DWORD green, DWORD blue, DWORD alpha) {
    // Replaces the masks of an earlier call, so a fourth one does not linger when alpha is 0 this
    // time.
    masks_ = {red, green, blue};
    if (alpha != 0)
        masks_.push_back(alpha);
    return *this;
}

BitmapBuilder& BitmapBuilder::Resolution(LONG xPelsPerMeter, LONG yPelsPerMeter) {
    xPelsPerMeter_ = xPelsPerMeter;
    yPelsPerMeter_ = yPelsPerMeter;
    return *this;
}

BitmapBuilder& BitmapBuilder::PaddingByte(uint8_t value) {
    padding_ = value;
    return *this;
}

BitmapBuilder& BitmapBuilder::InfoHeaderSize(DWORD bytes) {
    infoBytes_ = bytes;
    return *this;
}

BitmapBuilder& BitmapBuilder::RunLength() {
    runLength_ = true;
    return *this;
}

BitmapBuilder& BitmapBuilder::Pixel(LONG x, LONG y, uint32_t value) {
    // Positions outside the bitmap are ignored. This also covers a width or height of 0 or less,
    // where pixels_ is empty and no position passes the test.
    if (x >= 0 && x < width_ && y >= 0 && y < height_)
        pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
            value;
    return *this;
}

BitmapBuilder& BitmapBuilder::Fill(const std::function<uint32_t(LONG x, LONG y)>& value) {
    // Visits every pixel, top row first and left to right, and so overwrites whatever earlier
    // Pixel() calls set.
    for (LONG y = 0; y < height_; ++y)
        for (LONG x = 0; x < width_; ++x)
            Pixel(x, y, value(x, y));
    return *this;
}

BitmapBuilder& BitmapBuilder::EditHeaders(HeaderEdit edit) {
    edits_.push_back(std::move(edit));
    return *this;
}

std::vector<uint8_t> BitmapBuilder::Build() const {
    const size_t stride = Stride();
    const size_t rows = height_ > 0 ? static_cast<size_t>(height_) : 0;
    const size_t width = width_ > 0 ? static_cast<size_t>(width_) : 0;
    // Sizes below 40 are raised to 40, since the whole BITMAPINFOHEADER is always copied in.
    const size_t infoBytes = infoBytes_ > kInfoHeaderBytes ? infoBytes_ : kInfoHeaderBytes;
    const bool masksInside = MasksInHeader(infoBytes);
    // For other depths, or with TopDown(), the request is ignored and the rows are written
    // uncompressed.
    const bool runLength = runLength_ && (bitCount_ == 4 || bitCount_ == 8) && !topDown_;

    // Run-length rows are encoded first: their size is the pixel data's.
    std::vector<uint8_t> encoded;
    if (runLength) {
        for (size_t stored = 0; stored < rows; ++stored) {
            // Stored row 0 is the bottom displayed row, hence the index rows - 1 - stored. The
            // last row's end-of-bitmap marker takes the place of its end-of-line.
            EncodeRunLengthRow(pixels_.data() + (rows - 1 - stored) * width, width, bitCount_,
                               &encoded);
            encoded.push_back(0);
            encoded.push_back(stored + 1 < rows ? 0 : 1);  // end of line, end of bitmap
        }
    }
    const size_t pixelBytes = runLength ? encoded.size() : stride * rows;
    const size_t tableBytes =
        (masksInside ? 0 : masks_.size() * 4) + palette_.size() * sizeof(RGBQUAD);
    // A default 4-bit file has 16 palette entries, so its pixels start at 14 + 40 + 64 = 118; a
    // 16-bit one with three masks and no palette starts at 14 + 40 + 12 = 66.
    const size_t offBits = kFileHeaderBytes + infoBytes + tableBytes;

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfSize = static_cast<DWORD>(offBits + pixelBytes);
    file.bfOffBits = static_cast<DWORD>(offBits);

    BITMAPINFOHEADER info{};
    info.biSize = static_cast<DWORD>(infoBytes);
    info.biWidth = width_;
    // A negative height is how the format marks rows stored top first.
    info.biHeight = topDown_ ? -height_ : height_;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(bitCount_);
    info.biCompression = runLength        ? (bitCount_ == 4 ? BI_RLE4 : BI_RLE8)
                         : masks_.empty() ? BI_RGB
                                          : BI_BITFIELDS;
    info.biSizeImage = static_cast<DWORD>(pixelBytes);
    info.biXPelsPerMeter = xPelsPerMeter_;
    info.biYPelsPerMeter = yPelsPerMeter_;
    info.biClrUsed = static_cast<DWORD>(palette_.size());
    info.biClrImportant = 0;
    // Edits run in the order they were added, each seeing the changes of those before it. The code
    // below uses the local sizes and offsets, not the edited fields.
    for (const HeaderEdit& edit : edits_)
        edit(file, info);

    // Starting from zeros leaves the header fields that nothing below writes at 0, along with the
    // unused low bits of a row's last pixel byte.
    std::vector<uint8_t> bytes(offBits + pixelBytes, 0);
    std::memcpy(bytes.data(), &file, kFileHeaderBytes);
    std::memcpy(bytes.data() + kFileHeaderBytes, &info, kInfoHeaderBytes);
    size_t at = kFileHeaderBytes + kInfoHeaderBytes;
    if (masksInside) {
        // Stops at the end of the header: in 52 bytes the fourth mask would need 40 + 12 + 4 = 56,
        // so an alpha mask is left out there.
        for (size_t i = 0; i < masks_.size() && 40 + 4 * i + 4 <= infoBytes; ++i)
            WriteLe32(bytes, at + 4 * i, masks_[i]);
        if (infoBytes >= 108)
            WriteLe32(bytes, kFileHeaderBytes + 56, kSrgbColourSpace);
        if (infoBytes >= 124)
            WriteLe32(bytes, kFileHeaderBytes + 108, kImagesIntent);
        at = kFileHeaderBytes + infoBytes;
    } else {
        at = kFileHeaderBytes + infoBytes;
        for (DWORD mask : masks_) {
            WriteLe32(bytes, at, mask);
            at += 4;
        }
    }
    if (!palette_.empty()) {
        std::memcpy(bytes.data() + at, palette_.data(), palette_.size() * sizeof(RGBQUAD));
    }

    if (runLength) {
        std::memcpy(bytes.data() + offBits, encoded.data(), encoded.size());
        return bytes;
    }
    // Ten 1-bit pixels use 2 bytes of a 4-byte stride, so padding_ goes into the other 2. The
    // spare bits inside the second byte are not padding and stay 0.
    const size_t usedBytes = (width * bitCount_ + 7) / 8;
    for (size_t y = 0; y < rows; ++y) {
        const size_t stored = topDown_ ? y : rows - 1 - y;
        uint8_t* row = bytes.data() + offBits + stored * stride;
        for (size_t i = usedBytes; i < stride; ++i)
            row[i] = padding_;
        for (LONG x = 0; x < width_; ++x)
            EncodePixel(row, x, bitCount_, pixels_[y * width + x]);
    }
    return bytes;
}

std::vector<uint8_t> GreyBitmap(LONG width, LONG height,
                                const std::function<uint8_t(LONG x, LONG y)>& value, bool topDown) {
    // The default 256-entry palette maps index i to grey i, so the values can be stored directly
    // as indices.
    return BitmapBuilder(width, height, 8)
        .TopDown(topDown)
        .Fill([&](LONG x, LONG y) { return value(x, y); })
        .Build();
}

uint32_t ParsedBitmap::PixelAt(LONG x, LONG y) const {
    // Outside the bitmap the answer is 0, the same as for a pixel whose value is 0.
    if (x < 0 || x >= width || y < 0 || y >= height)
        return 0;
    return DecodePixel(rows[static_cast<size_t>(y)].data(), x, info.biBitCount);
}

bool ReadBitmap(const std::vector<uint8_t>& file, ParsedBitmap* out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    // Everything is collected here and moved to *out only at the end, so a failed parse leaves the
    // caller's object untouched.
    ParsedBitmap parsed;
    if (file.size() < kFileHeaderBytes + kInfoHeaderBytes)
        return fail("shorter than the headers");
    std::memcpy(&parsed.file, file.data(), kFileHeaderBytes);
    std::memcpy(&parsed.info, file.data() + kFileHeaderBytes, kInfoHeaderBytes);
    const BITMAPINFOHEADER& info = parsed.info;
    if (parsed.file.bfType != 0x4D42)
        return fail("bfType is not BM");
    if (info.biWidth <= 0)
        return fail("biWidth not positive");
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (info.biHeight == 0 || info.biHeight == INT32_MIN)
        return fail("biHeight unusable");

    parsed.width = info.biWidth;
    parsed.topDown = info.biHeight < 0;
    parsed.height = parsed.topDown ? -info.biHeight : info.biHeight;
    parsed.stride = StandardStride(info.biWidth, info.biBitCount);
    // With a positive width this happens only for a bit count of 0. It also keeps the row check
    // below from dividing by zero.
    if (parsed.stride == 0)
        return fail("biBitCount unusable");

    if (info.biCompression != BI_RGB && info.biCompression != BI_BITFIELDS)
        return fail("compressed pixels");
    // A size no revision has is read as the 40 bytes that are there (checking biSize itself
    // is the caller's business).
    const size_t infoBytes =
        info.biSize < kInfoHeaderBytes || info.biSize > 124 ? kInfoHeaderBytes : info.biSize;
    size_t at = kFileHeaderBytes + infoBytes;
    if (file.size() < at)
        return fail("info header past the end");
    if (info.biCompression == BI_BITFIELDS && MasksInHeader(infoBytes)) {
        const size_t count = infoBytes >= 56 ? 4 : 3;
        for (size_t i = 0; i < count; ++i)
            parsed.masks.push_back(ReadLe32(file, kFileHeaderBytes + kInfoHeaderBytes + 4 * i));
    } else if (info.biCompression == BI_BITFIELDS) {
        // The room before the pixels decides the count: after a 40-byte header at is 54, so
        // bfOffBits of 70 gives four masks and 66 gives three.
        const size_t count = (parsed.file.bfOffBits >= at + 16 && info.biBitCount >= 16) ? 4 : 3;
        if (file.size() < at + 4 * count)
            return fail("masks past the end");
        for (size_t i = 0; i < count; ++i)
            parsed.masks.push_back(ReadLe32(file, at + 4 * i));
        at += 4 * count;
    }
    size_t entries = info.biClrUsed;
    if (entries == 0 && info.biBitCount <= 8)
        entries = size_t{1} << info.biBitCount;
    // Bounds the count before it is used to size the palette.
    if (entries > 65536)
        return fail("biClrUsed too large");
    if (file.size() < at + entries * sizeof(RGBQUAD))
        return fail("palette past the end");
    parsed.palette.resize(entries);
    if (entries)
        std::memcpy(parsed.palette.data(), file.data() + at, entries * sizeof(RGBQUAD));

    const size_t rows = static_cast<size_t>(parsed.height);
    const size_t offBits = parsed.file.bfOffBits;
    // The offset is checked first because the unsigned subtraction would wrap. Dividing what
    // remains by the stride avoids a product that could overflow, and demands the last row's
    // padding too.
    if (offBits > file.size() || (file.size() - offBits) / parsed.stride < rows)
        return fail("pixel rows past the end");
    parsed.rows.resize(rows);
    for (size_t stored = 0; stored < rows; ++stored) {
        const size_t displayed = parsed.topDown ? stored : rows - 1 - stored;
        const uint8_t* row = file.data() + offBits + stored * parsed.stride;
        parsed.rows[displayed].assign(row, row + parsed.stride);
    }
    *out = std::move(parsed);
    return true;
}

// Bytes past the end read as 0 and are not written.
namespace {
std::array<uint8_t, 4> FieldAt(const std::vector<uint8_t>& bytes, size_t offset) {
    std::array<uint8_t, 4> field = {};
    // A field that straddles the end keeps its real bytes: reading at offset 98 of 100 bytes gives
    // two from the file and two zeros.
    for (size_t i = 0; i < field.size() && offset + i < bytes.size(); ++i)
        field[i] = bytes[offset + i];
    return field;
}
}  // namespace

uint32_t ReadLe32(const std::vector<uint8_t>& bytes, size_t offset) {
    return little_endian::Read32(FieldAt(bytes, offset).data());
}

uint16_t ReadLe16(const std::vector<uint8_t>& bytes, size_t offset) {
    return little_endian::Read16(FieldAt(bytes, offset).data());
}

void WriteLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    std::array<uint8_t, 4> field;
    little_endian::Write32(field.data(), value);
    // The vector never grows; a field that straddles the end is written only as far as it fits.
    for (size_t i = 0; i < field.size() && offset + i < bytes.size(); ++i)
        bytes[offset + i] = field[i];
}

}  // namespace test_bitmaps
