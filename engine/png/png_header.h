// A PNG page's header (IHDR) checked, and the layout of its image data that follows from it:
// the passes (one, or Adam7's seven), each pass's rows and row bytes, and what the inflated
// data must add up to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com_api.h"

enum class PngColour : BYTE { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct PngPass {
    uint32_t width = 0;  // pixels per row (0: the pass is empty)
    uint32_t rows = 0;
    size_t rowBytes = 0;  // bytes of one row without its filter byte
    size_t offset = 0;    // where the pass's first filter byte lies in the inflated data
};

struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    BYTE bitDepth = 0;
    PngColour colour = PngColour::kGrey;
    bool interlaced = false;

    int passCount = 1;
    PngPass passes[7];
    size_t imageBytes = 0;  // the inflated data: every pass's rows, a filter byte each

    unsigned Channels() const;
    unsigned BitsPerPixel() const { return Channels() * bitDepth; }
    // The distance the filters look back: the bytes of one pixel, at least 1.
    unsigned FilterStep() const {
        const unsigned bits = BitsPerPixel();
        return bits < 8 ? 1 : bits / 8;
    }
};

// Reads the 13 data bytes of IHDR. Null when they are a page the form reads, else the check that
// fails: a width or height of 0 or over 2^31 - 1, more than kMaxPagePixels pixels, a colour type
// and bit depth PNG does not define, a compression, filter or interlace method other than 0, 0
// and 0 or 1.
const char* ReadPngHeader(const BYTE ihdr[13], PngHeader* header);
