#include "engine/png/png_filters.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

inline BYTE Paeth(BYTE a, BYTE b, BYTE c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

uint64_t SignedMagnitudes(const BYTE* bytes, size_t count) {
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
    return sum;
}

}  // namespace

const char* UnfilterPass(BYTE* image, const PngPass& pass, unsigned step) {
    const size_t n = pass.rowBytes;
    BYTE* prior = nullptr;
    for (uint32_t r = 0; r < pass.rows; ++r) {
        BYTE* line = image + pass.offset + static_cast<size_t>(r) * (n + 1);
        const BYTE filter = line[0];
        BYTE* row = line + 1;
        switch (filter) {
            case 0:
                break;
            case 1:
                for (size_t i = step; i < n; ++i)
                    row[i] = static_cast<BYTE>(row[i] + row[i - step]);
                break;
            case 2:
                if (prior)
                    for (size_t i = 0; i < n; ++i)
                        row[i] = static_cast<BYTE>(row[i] + prior[i]);
                break;
            case 3:
                for (size_t i = 0; i < n; ++i) {
                    const unsigned left = i >= step ? row[i - step] : 0;
                    const unsigned up = prior ? prior[i] : 0;
                    row[i] = static_cast<BYTE>(row[i] + ((left + up) >> 1));
                }
                break;
            case 4:
                for (size_t i = 0; i < n; ++i) {
                    const BYTE left = i >= step ? row[i - step] : 0;
                    const BYTE up = prior ? prior[i] : 0;
                    const BYTE corner = prior && i >= step ? prior[i - step] : 0;
                    row[i] = static_cast<BYTE>(row[i] + Paeth(left, up, corner));
                }
                break;
            default:
                return "filter type above 4";
        }
        prior = row;
    }
    return nullptr;
}

void FilterRowAdaptive(const BYTE* row, const BYTE* prior, size_t rowBytes, unsigned step,
                       BYTE* work, BYTE* out) {
    const size_t n = rowBytes;
    BYTE* sub = work;
    BYTE* up = work + n;
    BYTE* average = work + 2 * n;
    BYTE* paeth = work + 3 * n;
    for (size_t i = 0; i < n; ++i) {
        const BYTE a = i >= step ? row[i - step] : 0;
        const BYTE b = prior ? prior[i] : 0;
        const BYTE c = prior && i >= step ? prior[i - step] : 0;
        sub[i] = static_cast<BYTE>(row[i] - a);
        up[i] = static_cast<BYTE>(row[i] - b);
        average[i] = static_cast<BYTE>(row[i] - ((a + b) >> 1));
        paeth[i] = static_cast<BYTE>(row[i] - Paeth(a, b, c));
    }
    const BYTE* candidates[5] = {row, sub, up, average, paeth};
    int best = 0;
    uint64_t bestSum = SignedMagnitudes(row, n);
    for (int f = 1; f < 5; ++f) {
        const uint64_t sum = SignedMagnitudes(candidates[f], n);
        if (sum < bestSum) {
            bestSum = sum;
            best = f;
        }
    }
    out[0] = static_cast<BYTE>(best);
    if (n)
        std::memcpy(out + 1, candidates[best], n);
}
