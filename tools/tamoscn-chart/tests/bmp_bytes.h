// Builds bitmap files byte by byte for the chart tool's tests, so that each test can state the
// exact header it feeds the decoder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace chart_test {

struct BmpFields {
    int32_t width = 3;
    int32_t height = 2;  // negative: top row first
    uint16_t planes = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    uint32_t headerSize = 40;
    int64_t offBits = -1;  // -1: right after headers, masks and palette
};

inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// File header, info header (padded to headerSize), `extra` (masks or palette bytes), pixels.
inline std::vector<uint8_t> MakeBmp(const BmpFields& f, const std::vector<uint8_t>& extra,
                                    const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> v;
    const uint32_t off =
        f.offBits >= 0 ? uint32_t(f.offBits) : uint32_t(14 + f.headerSize + extra.size());
    Put16(v, 0x4D42);
    Put32(v, uint32_t(off + pixels.size()));
    Put32(v, 0);
    Put32(v, off);
    Put32(v, f.headerSize);
    Put32(v, uint32_t(f.width));
    Put32(v, uint32_t(f.height));
    Put16(v, f.planes);
    Put16(v, f.bits);
    Put32(v, f.compression);
    Put32(v, uint32_t(pixels.size()));
    Put32(v, 3937);
    Put32(v, 3937);
    Put32(v, f.coloursUsed);
    Put32(v, 0);
    // Absurd header sizes and offsets are written as declared but not padded out to.
    const uint64_t headerEnd = 14 + uint64_t(f.headerSize);
    if (headerEnd <= 65536)
        v.resize(std::max<uint64_t>(v.size(), headerEnd), 0);
    v.insert(v.end(), extra.begin(), extra.end());
    if (off <= 65536)
        v.resize(std::max<uint64_t>(v.size(), off), 0);
    v.insert(v.end(), pixels.begin(), pixels.end());
    return v;
}

}  // namespace chart_test
