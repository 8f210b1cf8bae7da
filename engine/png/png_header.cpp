/*
 * Turns the 13 data bytes of IHDR into a checked header and a map of the inflated data. The fields
 * are tested one by one, then the passes are laid end to end, each row taking one filter byte plus
 * its packed pixels. The work is done in a local header copied out at the very end, so a refusal
 * leaves the caller's header untouched. Code that walks the rows relies on the offsets and row
 * sizes set here.
 */
#include "engine/png/png_header.h"

#include "engine/page_limits.h"
#include "engine/png/png_format.h"

namespace {

// Adam7: each pass's first column and row and its steps across and down.
struct Adam7Pass {
    uint32_t x0, y0, dx, dy;
};
constexpr Adam7Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

bool DepthAllowed(PngColour colour, BYTE depth) {
    switch (colour) {
        case PngColour::kGrey:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case PngColour::kPalette:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case PngColour::kRgb:
        case PngColour::kGreyAlpha:
        case PngColour::kRgba:
            return depth == 8 || depth == 16;
    }
    return false;
}

// Counts the positions first, first + step and so on that lie below size. For a 10-pixel width, a
// pass starting at column 4 in steps of 8 gives (10 - 4 + 7) / 8 = 1; a width of 4 gives 0. The
// guard also keeps the unsigned subtraction from wrapping.
uint32_t Spread(uint32_t size, uint32_t first, uint32_t step) {
    return size > first ? (size - first + step - 1) / step : 0;
}

}  // namespace

unsigned PngHeader::Channels() const {
    switch (colour) {
        case PngColour::kRgb:
            return 3;
        case PngColour::kGreyAlpha:
            return 2;
        case PngColour::kRgba:
            return 4;
        default:
            return 1;
    }
}

const char* ReadPngHeader(const BYTE ihdr[13], PngHeader* header) {
    PngHeader h;
    h.width = png_format::Read32(ihdr);
    h.height = png_format::Read32(ihdr + 4);
    h.bitDepth = ihdr[8];
    const BYTE colour = ihdr[9];
    if (h.width == 0 || h.height == 0 || h.width > png_format::kMaxChunkLength ||
        h.height > png_format::kMaxChunkLength)
        return "IHDR width or height 0 or over 2^31 - 1";
    if (static_cast<uint64_t>(h.width) * h.height > kMaxPagePixels)
        return "IHDR declares more pixels than the page cap";
    // Tested before the cast, so the enum only ever holds one of its named values.
    if (colour != 0 && colour != 2 && colour != 3 && colour != 4 && colour != 6)
        return "IHDR colour type not defined";
    h.colour = static_cast<PngColour>(colour);
    if (!DepthAllowed(h.colour, h.bitDepth))
        return "IHDR bit depth not allowed for its colour type";
    if (ihdr[10] != 0 || ihdr[11] != 0)
        return "IHDR compression or filter method not 0";
    if (ihdr[12] > 1)
        return "IHDR interlace method not 0 or 1";
    h.interlaced = ihdr[12] == 1;

    // Under the pixel cap at 64 bits a pixel, every size below fits 64 bits with room.
    const uint64_t bits = h.BitsPerPixel();
    uint64_t total = 0;
    h.passCount = h.interlaced ? 7 : 1;
    for (int p = 0; p < h.passCount; ++p) {
        PngPass& pass = h.passes[p];
        if (h.interlaced) {
            pass.width = Spread(h.width, kAdam7[p].x0, kAdam7[p].dx);
            pass.rows = Spread(h.height, kAdam7[p].y0, kAdam7[p].dy);
        } else {
            pass.width = h.width;
            pass.rows = h.height;
        }
        // On a 1 x 1 interlaced page the second pass has no columns but one row by the formula;
        // left so, it would add a byte to the total that the file does not contain.
        if (pass.width == 0 || pass.rows == 0)
            pass.width = pass.rows = 0;  // an empty pass has no filter bytes either
        // Pixels are packed and each row is padded to a whole byte: 10 pixels of 1 bit take (10 +
        // 7) / 8 = 2 bytes.
        pass.rowBytes = static_cast<size_t>((pass.width * bits + 7) / 8);
        pass.offset = static_cast<size_t>(total);
        total += static_cast<uint64_t>(pass.rows) * (pass.rowBytes + 1);
    }
    // Can fail only where size_t is narrower than 64 bits.
    if (total > SIZE_MAX)
        return "IHDR declares more data than memory can hold";
    h.imageBytes = static_cast<size_t>(total);
    *header = h;
    return nullptr;
}
