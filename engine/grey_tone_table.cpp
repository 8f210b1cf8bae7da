// Built with floating-point contraction off (engine/CMakeLists.txt): x * K + M must round
// after the multiply and again after the add, as the table's definition has it.
#include "engine/grey_tone_table.h"

#include <cstring>
#include <new>

namespace {

// Regions of at least this many levels are mapped through the two-level table.
constexpr uint64_t kPairTableMinimumLevels = uint64_t{1} << 18;
// Rows narrower than this are mostly the single-level tail of the pair loop.
constexpr uint64_t kPairTableMinimumRowBytes = 64;

// Loads and stores of 8 bytes through memcpy: no alignment or aliasing assumptions, and
// every compiler turns them into single moves.
uint64_t Load64(const BYTE* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    return word;
}
void Store64(BYTE* p, uint64_t word) {
    std::memcpy(p, &word, sizeof(word));
}

// Adds the bytes of one row. Eight bytes at a time in four 16-bit lanes: each step adds at
// most 2 x 255 to a lane, so 128 steps (65280) cannot carry out of it before the lanes are
// folded into the 64-bit total.
uint64_t SumRow(const BYTE* row, size_t width) {
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    constexpr size_t kStepsPerFold = 128;
    uint64_t total = 0;
    size_t j = 0;
    while (width - j >= 8) {
        uint64_t lanes = 0;
        const size_t steps = (width - j) / 8 < kStepsPerFold ? (width - j) / 8 : kStepsPerFold;
        for (size_t s = 0; s < steps; ++s, j += 8) {
            const uint64_t word = Load64(row + j);
            lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
        }
        total +=
            (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    }
    for (; j < width; ++j)
        total += row[j];
    return total;
}

}  // namespace

uint64_t SumGreyLevels(const BYTE* pixels, size_t stride, size_t width, size_t rows) {
    uint64_t sum = 0;
    for (size_t r = 0; r < rows; ++r)
        sum += SumRow(pixels + r * stride, width);
    return sum;
}

float MeanGreyLevel(uint64_t sum, LONG pixelCount) {
    // A double holds every sum up to 2^53 exactly; a LONG count of bytes stays far below.
    const double count = static_cast<double>(static_cast<float>(pixelCount));
    return static_cast<float>(static_cast<double>(sum) / count);
}

void BuildToneTable(LONG brightness, LONG contrast, float mean, BYTE table[256]) {
    const float gain = static_cast<float>(contrast) / 1000.0f + 1.0f;
    // (brightness + 1000) x v wraps as 32-bit integers do; unsigned arithmetic gives the
    // same bits without the undefined behaviour of a signed overflow.
    const uint32_t scale = static_cast<uint32_t>(brightness) + 1000u;
    for (int i = 0; i < 256; ++i) {
        float x = static_cast<float>(i) - mean;
        x = x * gain;
        x = x + mean;
        // Truncation toward zero, clamped to 0..255; not-a-number counts as negative. The
        // range tests come first so that no out-of-range float is converted.
        LONG v;
        if (!(x > -1.0f)) {
            v = 0;
        } else if (x >= 256.0f) {
            v = 255;
        } else {
            v = static_cast<LONG>(x);
            if (v < 0)
                v = 0;
            if (v > 255)
                v = 255;
        }
        const LONG w = static_cast<LONG>(scale * static_cast<uint32_t>(v));
        const LONG q = w / 1000;
        table[i] = static_cast<BYTE>(q < 0 ? 0 : q > 255 ? 255 : q);
    }
}

void MapLevels(const BYTE* in, BYTE* out, size_t count, const BYTE table[256]) {
    // Eight pixels per load and per store: the lookups are what remains.
    size_t j = 0;
    for (; count - j >= 8; j += 8) {
        const uint64_t word = Load64(in + j);
        uint64_t mapped = 0;
        for (int b = 0; b < 8; ++b)
            mapped |= static_cast<uint64_t>(table[(word >> (8 * b)) & 0xFF]) << (8 * b);
        Store64(out + j, mapped);
    }
    for (; j < count; ++j)
        out[j] = table[in[j]];
}

void BuildGreyPairTable(const BYTE table[256], uint16_t pairs[kGreyPairEntries]) {
    for (size_t high = 0; high < 256; ++high)
        for (size_t low = 0; low < 256; ++low)
            pairs[high << 8 | low] = static_cast<uint16_t>(table[low] | table[high] << 8);
}

std::unique_ptr<uint16_t[]> PairTableFor(const BYTE table[256], uint64_t rowBytes, uint64_t rows) {
    std::unique_ptr<uint16_t[]> pairs;
    if (rowBytes < kPairTableMinimumRowBytes || rowBytes * rows < kPairTableMinimumLevels)
        return pairs;
    pairs.reset(new (std::nothrow) uint16_t[kGreyPairEntries]);
    if (pairs)
        BuildGreyPairTable(table, pairs.get());
    return pairs;
}

void MapLevelPairs(const BYTE* in, BYTE* out, size_t count, const uint16_t* pairs,
                   const BYTE table[256]) {
    // Each 16-bit lane of a word holds two neighbouring bytes, and the pair table maps each
    // byte of a lane on its own, so the result is the same in either byte order.
    size_t j = 0;
    for (; count - j >= 8; j += 8) {
        const uint64_t word = Load64(in + j);
        const uint64_t mapped = static_cast<uint64_t>(pairs[word & 0xFFFF]) |
                                static_cast<uint64_t>(pairs[(word >> 16) & 0xFFFF]) << 16 |
                                static_cast<uint64_t>(pairs[(word >> 32) & 0xFFFF]) << 32 |
                                static_cast<uint64_t>(pairs[word >> 48]) << 48;
        Store64(out + j, mapped);
    }
    for (; j < count; ++j)
        out[j] = table[in[j]];
}
