/*
 * Reverses PNG row filters when reading and chooses one per row when writing. UnfilterPass
 * rebuilds a pass in place from the top down, since a row may be predicted from the finished row
 * above. FilterRowAdaptive goes the other way from unfiltered bytes: it builds four predicted
 * forms of a row, scores them and the plain row with SignedMagnitudes, and emits the lowest. Both
 * share Paeth, and in both, neighbours left of the row or above the pass count as zero.
 */
#include "engine/png/png_filters.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Picks whichever of left, above and corner lies nearest a + b - c, ties going to a, then b;
// reader and writer must break ties alike. The sum needs an int, as it ranges from -255 to 510.
// For 10, 20 and 15 it is 15, so the corner wins.
inline BYTE Paeth(BYTE a, BYTE b, BYTE c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// The sum of |b| over the bytes read as signed; in 32-bit pieces of at most 2^23 bytes, which
// the compiler vectorises and which cannot overflow.
uint64_t SignedMagnitudes(const BYTE* bytes, size_t count) {
    // The largest magnitude, 128 for byte 0x80, brings a full piece to 2^30 at most. 0xFF counts
    // as 1.
    uint64_t sum = 0;
    for (size_t at = 0; at < count;) {
        const size_t piece = count - at < (size_t{1} << 23) ? count - at : size_t{1} << 23;
        uint32_t part = 0;
        for (size_t i = 0; i < piece; ++i) {
            const int8_t value = static_cast<int8_t>(bytes[at + i]);
            part += static_cast<uint32_t>(value < 0 ? -value : value);
        }
        sum += part;
        at += piece;
    }
    return sum;
}

}  // namespace

const char* UnfilterPass(BYTE* image, const PngPass& pass, unsigned step) {
    const size_t n = pass.rowBytes;
    // Null until the first row is done, so a pass does not predict from the one before it.
    BYTE* prior = nullptr;
    for (uint32_t r = 0; r < pass.rows; ++r) {
        BYTE* line = image + pass.offset + static_cast<size_t>(r) * (n + 1);
        const BYTE filter = line[0];
        BYTE* row = line + 1;
        switch (filter) {
            case 0:
                break;
            case 1:
                // Starts at the second pixel, as the first has a zero left neighbour; row[i -
                // step] is already rebuilt here.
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
                    // Wider than a byte so that the carry survives the halving: 255 and 254 give
                    // 254.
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
    // `work` must hold 4 * n bytes and `out` n + 1, the filter type coming first.
    const size_t n = rowBytes;
    BYTE* sub = work;
    BYTE* up = work + n;
    BYTE* average = work + 2 * n;
    BYTE* paeth = work + 3 * n;
    const size_t lead = step < n ? step : n;
    if (!prior) {
        // The first row of a pass: the row above counts as zeros, so up is none, average
        // halves the left and Paeth is sub.
        for (size_t i = 0; i < lead; ++i)
            sub[i] = up[i] = average[i] = paeth[i] = row[i];
        for (size_t i = lead; i < n; ++i) {
            sub[i] = paeth[i] = static_cast<BYTE>(row[i] - row[i - step]);
            up[i] = row[i];
            average[i] = static_cast<BYTE>(row[i] - (row[i - step] >> 1));
        }
    } else {
        // The first pixel has nothing to its left; after it no test is left in the loops.
        for (size_t i = 0; i < lead; ++i) {
            sub[i] = row[i];
            up[i] = static_cast<BYTE>(row[i] - prior[i]);
            average[i] = static_cast<BYTE>(row[i] - (prior[i] >> 1));
            paeth[i] = static_cast<BYTE>(row[i] - prior[i]);  // Paeth of (0, b, 0) is b
        }
        for (size_t i = lead; i < n; ++i) {
            sub[i] = static_cast<BYTE>(row[i] - row[i - step]);
            up[i] = static_cast<BYTE>(row[i] - prior[i]);
            average[i] = static_cast<BYTE>(row[i] - ((row[i - step] + prior[i]) >> 1));
        }
        for (size_t i = lead; i < n; ++i)
            paeth[i] = static_cast<BYTE>(row[i] - Paeth(row[i - step], prior[i], prior[i - step]));
    }
    // The index is the filter type written out, so this order is fixed. The strict comparison
    // below keeps the lower type on a tie; an all-zero row stays type 0.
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
