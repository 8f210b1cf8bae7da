#include "engine/jpeg/jpeg_adjust_planes.h"

#include <cstring>

#include "engine/colour_matrix_path.h"
#include "engine/grey_tone_table.h"
#include "engine/jpeg/jpeg_colour_sse2.h"
#include "engine/jpeg/jpeg_resample_sse2.h"

namespace jpeg {

namespace {

constexpr int kScaleBits = 16;
constexpr int32_t kHalf = int32_t{1} << (kScaleBits - 1);
constexpr int32_t Fix(double x) {
    return static_cast<int32_t>(x * (1 << kScaleBits) + 0.5);
}

struct ColourTables {
    int32_t crR[256], cbB[256], crG[256], cbG[256];  // decoding
    int32_t rY[256], gY[256], bY[256];               // encoding
    int32_t rCb[256], gCb[256], bCbrR[256], gCr[256], bCr[256];
    ColourTables() {
        for (int i = 0; i < 256; ++i) {
            const int32_t x = i - 128;
            crR[i] = (Fix(1.40200) * x + kHalf) >> kScaleBits;
            cbB[i] = (Fix(1.77200) * x + kHalf) >> kScaleBits;
            crG[i] = -Fix(0.71414) * x;
            cbG[i] = -Fix(0.34414) * x + kHalf;
            rY[i] = Fix(0.29900) * i;
            gY[i] = Fix(0.58700) * i;
            bY[i] = Fix(0.11400) * i + kHalf;
            rCb[i] = -Fix(0.16874) * i;
            gCb[i] = -Fix(0.33126) * i;
            // Blue's share of Cb and red's of Cr are one table, the offset and rounding in it.
            bCbrR[i] = Fix(0.5) * i + (128 << kScaleBits) + kHalf - 1;
            gCr[i] = -Fix(0.41869) * i;
            bCr[i] = -Fix(0.08131) * i;
        }
    }
};

const ColourTables& Tables() {
    static const ColourTables tables;
    return tables;
}

inline BYTE Clamp(int v) {
    return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One component row of `width` samples to the page's sampling: `closest` is the row itself,
// `further` the next nearest (above for the upper output row, below for the lower) when the
// component is subsampled vertically. Triangle filter: 3/4 nearer, 1/4 further, with the
// rounding that alternates as a careful decoder's does.
void UpsampleRow(const BYTE* closest, const BYTE* further, bool upper, int fh, int fv, size_t width,
                 BYTE* out) {
    if (fh == 1 && fv == 1) {
        std::memcpy(out, closest, width);
        return;
    }
    if (fh == 1) {  // vertical only
        const int bias = upper ? 1 : 2;
        for (size_t x = 0; x < width; ++x)
            out[x] = static_cast<BYTE>((closest[x] * 3 + further[x] + bias) >> 2);
        return;
    }
    if (width <= 2) {  // too narrow for the filter: samples doubled
        for (size_t x = 0; x < width; ++x) {
            const int sum = fv == 1 ? closest[x] * 4 : closest[x] * 3 + further[x];
            out[2 * x] = out[2 * x + 1] = static_cast<BYTE>(fv == 1 ? closest[x] : (sum + 2) >> 2);
        }
        return;
    }
    size_t x = 1;  // the first sample past the vector part's
#if defined(TAMOSCN_JPEG_RESAMPLE_SSE2)
    x = UpsampleInteriorSse2(closest, fv == 1 ? nullptr : further, width, out);
#endif
    if (fv == 1) {
        out[0] = closest[0];
        out[1] = static_cast<BYTE>((closest[0] * 3 + closest[1] + 2) >> 2);
        for (; x + 1 < width; ++x) {
            const int v = closest[x] * 3;
            out[2 * x] = static_cast<BYTE>((v + closest[x - 1] + 1) >> 2);
            out[2 * x + 1] = static_cast<BYTE>((v + closest[x + 1] + 2) >> 2);
        }
        const size_t last = width - 1;
        out[2 * last] = static_cast<BYTE>((closest[last] * 3 + closest[last - 1] + 1) >> 2);
        out[2 * last + 1] = closest[last];
        return;
    }
    const auto sum = [&](size_t at) { return closest[at] * 3 + further[at]; };
    out[0] = static_cast<BYTE>((sum(0) * 4 + 8) >> 4);
    out[1] = static_cast<BYTE>((sum(0) * 3 + sum(1) + 7) >> 4);
    int lastSum = sum(x - 1);
    int thisSum = sum(x);
    for (; x + 1 < width; ++x) {
        const int nextSum = sum(x + 1);
        out[2 * x] = static_cast<BYTE>((thisSum * 3 + lastSum + 8) >> 4);
        out[2 * x + 1] = static_cast<BYTE>((thisSum * 3 + nextSum + 7) >> 4);
        lastSum = thisSum;
        thisSum = nextSum;
    }
    const size_t last = width - 1;
    out[2 * last] = static_cast<BYTE>((thisSum * 3 + lastSum + 8) >> 4);
    out[2 * last + 1] = static_cast<BYTE>((thisSum * 4 + 7) >> 4);
}

// Full-resolution rows `upper` (and `lower`, for a component subsampled vertically) back to
// one component row of `width` samples, its padding columns included: page columns past
// `pageWidth` repeat its last, as the encoder's conversion pads its input rows before it
// downsamples them (so a padding column is not always the row's last sample repeated).
void DownsampleRow(const BYTE* upper, const BYTE* lower, int fh, int fv, size_t width,
                   size_t pageWidth, BYTE* out) {
    const size_t lastColumn = pageWidth - 1;
    if (fh == 1) {
        for (size_t x = 0; x < width; ++x) {
            const size_t a = x < lastColumn ? x : lastColumn;
            out[x] = fv == 1 ? upper[a] : static_cast<BYTE>((upper[a] + lower[a] + 1) >> 1);
        }
        return;
    }
    size_t x = 0;  // the first sample past the vector part's
#if defined(TAMOSCN_JPEG_RESAMPLE_SSE2)
    x = DownsampleRowSse2(upper, fv == 1 ? nullptr : lower, width, pageWidth, out);
#endif
    // 0, 1, 0, 1, ... within a row; 1, 2, 1, 2, ... across two (x is even here).
    int bias = fv == 1 ? 0 : 1;
    for (; x < width; ++x) {
        const size_t a = 2 * x < lastColumn ? 2 * x : lastColumn;
        const size_t b = 2 * x + 1 < lastColumn ? 2 * x + 1 : lastColumn;
        if (fv == 1) {
            out[x] = static_cast<BYTE>((upper[a] + upper[b] + bias) >> 1);
            bias ^= 1;
        } else {
            out[x] = static_cast<BYTE>((upper[a] + upper[b] + lower[a] + lower[b] + bias) >> 2);
            bias ^= 3;
        }
    }
}

}  // namespace

void YccToRgb(int y, int cb, int cr, BYTE rgb[3]) {
    const ColourTables& t = Tables();
    rgb[0] = Clamp(y + t.crR[cr]);
    rgb[1] = Clamp(y + ((t.cbG[cb] + t.crG[cr]) >> kScaleBits));
    rgb[2] = Clamp(y + t.cbB[cb]);
}

void RgbToYcc(int r, int g, int b, BYTE ycc[3]) {
    const ColourTables& t = Tables();
    ycc[0] = static_cast<BYTE>((t.rY[r] + t.gY[g] + t.bY[b]) >> kScaleBits);
    ycc[1] = static_cast<BYTE>((t.rCb[r] + t.gCb[g] + t.bCbrR[b]) >> kScaleBits);
    ycc[2] = static_cast<BYTE>((t.bCbrR[r] + t.gCr[g] + t.bCr[b]) >> kScaleBits);
}

void JpegPageTable(const Frame& frame, const Planes& planes, LONG brightness, LONG contrast,
                   BYTE table[256]) {
    if (frame.count == 1) {
        const Plane& p = planes.plane[0];
        const uint64_t sum = SumGreyLevels(p.samples.get(), p.stride, frame.width, frame.height);
        // The page cap keeps the count within a LONG.
        const LONG pixels = static_cast<LONG>(uint64_t{frame.width} * frame.height);
        BuildToneTable(brightness, contrast, MeanGreyLevel(sum, pixels), table);
        return;
    }
    BuildColourLevelTable(ColourMatrixTermsFor(brightness, contrast), table);
}

HRESULT AdjustPlanes(const Frame& frame, Planes* planes, const BYTE table[256]) {
    if (frame.count == 1) {
        Plane& p = planes->plane[0];
        for (uint32_t y = 0; y < frame.height; ++y)
            MapLevels(p.Row(y), p.Row(y), frame.width, table);
        return S_OK;
    }
    // Per component: its rows at the page's sampling for one MCU row of the page (vmax rows),
    // and its last original row, which the next row's filter reads after the row is rewritten.
    const size_t fullWidth = size_t{frame.mcusWide} * 8 * frame.hmax;
    const int vmax = frame.vmax;
    HeapBuffer full[3], previous[3];
    for (int c = 0; c < 3; ++c)
        if (!full[c].Allocate(fullWidth * vmax) || !previous[c].Allocate(planes->plane[c].stride))
            return E_OUTOFMEMORY;
    // The rows are written out to their last block's end.
    for (int c = 0; c < 3; ++c)
        planes->plane[c].columns = size_t{frame.components[c].blocksWide} * 8;
    const ColourTables& t = Tables();
    const bool ycc = frame.colour == ColourKind::kYCbCr;
    // The level table with the clamp of the conversion to RGB before it: a converted value
    // lies in [-256, 511] (Y plus at most 1.772 x 128), so `clamped[v + 256]` is
    // `table[Clamp(v)]` without a test.
    BYTE clampedTable[768];
    for (int v = -256; v < 512; ++v)
        clampedTable[v + 256] = table[Clamp(v)];
    const BYTE* clamped = clampedTable + 256;
    const uint32_t groups = (frame.height + vmax - 1) / vmax;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint32_t top = g * vmax;
        const int rows =
            frame.height - top < static_cast<uint32_t>(vmax) ? frame.height - top : vmax;
        for (int c = 0; c < 3; ++c) {
            const Component& k = frame.components[c];
            Plane& p = planes->plane[c];
            const int fh = frame.hmax / k.h, fv = vmax / k.v;
            for (int r = 0; r < rows; ++r) {
                BYTE* out = full[c].get() + r * fullWidth;
                if (fv == 1) {
                    UpsampleRow(p.Row(top + r), nullptr, true, fh, 1, k.width, out);
                    continue;
                }
                // Component row g serves page rows 2g (with row g - 1) and 2g + 1 (row g + 1).
                const BYTE* further = r == 0 ? (g == 0 ? p.Row(0) : previous[c].get())
                                             : p.Row(g + 1 < k.height ? g + 1 : k.height - 1);
                UpsampleRow(p.Row(g), further, r == 0, fh, 2, k.width, out);
            }
        }
        for (int r = 0; r < rows; ++r) {
            BYTE* c0 = full[0].get() + r * fullWidth;
            BYTE* c1 = full[1].get() + r * fullWidth;
            BYTE* c2 = full[2].get() + r * fullWidth;
            size_t x = 0;
#if defined(TAMOSCN_JPEG_COLOUR_SSE2)
            if (ycc)
                x = AdjustYccRowSse2(c0, c1, c2, frame.width, table);
#endif
            for (; x < frame.width; ++x) {
                if (!ycc) {
                    c0[x] = table[c0[x]];
                    c1[x] = table[c1[x]];
                    c2[x] = table[c2[x]];
                    continue;
                }
                const int y = c0[x], cb = c1[x], cr = c2[x];
                const int red = clamped[y + t.crR[cr]];
                const int green = clamped[y + ((t.cbG[cb] + t.crG[cr]) >> kScaleBits)];
                const int blue = clamped[y + t.cbB[cb]];
                c0[x] = static_cast<BYTE>((t.rY[red] + t.gY[green] + t.bY[blue]) >> kScaleBits);
                c1[x] =
                    static_cast<BYTE>((t.rCb[red] + t.gCb[green] + t.bCbrR[blue]) >> kScaleBits);
                c2[x] =
                    static_cast<BYTE>((t.bCbrR[red] + t.gCr[green] + t.bCr[blue]) >> kScaleBits);
            }
        }
        // The last page row stands in for rows past the page's end.
        for (int c = 0; c < 3; ++c)
            for (int r = rows; r < vmax; ++r)
                std::memcpy(full[c].get() + r * fullWidth, full[c].get() + (rows - 1) * fullWidth,
                            frame.width);
        for (int c = 0; c < 3; ++c) {
            const Component& k = frame.components[c];
            Plane& p = planes->plane[c];
            const int fh = frame.hmax / k.h, fv = vmax / k.v;
            for (int j = 0; j < k.v; ++j) {
                const uint32_t row = g * k.v + j;
                if (row >= k.height)
                    break;
                if (fv == 2)
                    std::memcpy(previous[c].get(), p.Row(row), k.width);
                const BYTE* upper = full[c].get() + (fv == 2 ? 0 : j) * fullWidth;
                DownsampleRow(upper, upper + fullWidth, fh, fv, p.columns, frame.width, p.Row(row));
            }
        }
    }
    return S_OK;
}

}  // namespace jpeg
