// An image held in memory for the chart tool: rows top first, tightly packed, one byte per
// channel (1 channel = grey level, 3 channels = red, green, blue).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace chart {

// Largest image the tool makes or decodes: 2^26 pixels (a letter page at 800 dpi) keeps an RGB
// copy under 200 MB and every byte offset well inside 32 bits per row and 64 bits overall.
constexpr int64_t kMaxPixels = int64_t{1} << 26;
constexpr int kMaxSide = 65536;

struct Raster {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;

    Raster() = default;
    // Zero-filled; the caller keeps width × height within kMaxPixels.
    Raster(int w, int h, int c)
        : width(w), height(h), channels(c), pixels(size_t(w) * size_t(h) * size_t(c)) {}

    size_t RowBytes() const { return size_t(width) * size_t(channels); }
    uint8_t* Row(int y) { return pixels.data() + size_t(y) * RowBytes(); }
    const uint8_t* Row(int y) const { return pixels.data() + size_t(y) * RowBytes(); }
};

// True when a side pair is one the tool accepts (both positive, within the caps above).
inline bool SizeIsAcceptable(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPixels;
}

}  // namespace chart
