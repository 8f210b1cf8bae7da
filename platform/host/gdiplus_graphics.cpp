// Host GDI+ stand-in: graphics contexts on bitmaps, the world translation, and unscaled
// drawing of one bitmap into another through an optional colour matrix.
//
// As on Windows 7 and later (recorded), indexed bitmaps of 1, 4 and 8 bits get a context and
// 16-bit grey-scale ones do not (OutOfMemory). Drawing into an indexed bitmap quantises each
// colour to the bitmap's palette: the record says only that it quantises, so the stand-in
// takes the nearest entry (the first of equals), without dithering.
//
// A colour matrix acts on (r, g, b, a, 1) in the 0-to-1 scale; each result is clamped to
// 0..1 and rounded to the nearest 8-bit level. A matrix that only scales each channel and
// adds an offset goes through one 256-entry table per channel; any other is applied pixel
// by pixel in single precision. Drawing copies the mapped colours (no alpha blending).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/host/gdiplus_flat.h"
#include "platform/host/gdiplus_objects.h"

namespace host_gdiplus {
namespace {

constexpr uint32_t kGraphicsMagic = 0x47525048;  // "HPRG"

using Tables = BYTE[4][256];  // red, green, blue, alpha

BYTE ToLevel(float value) {
    if (!(value > 0.0f))
        return 0;  // NaN too
    if (value >= 1.0f)
        return 255;
    return static_cast<BYTE>(value * 255.0f + 0.5f);
}

// True when the matrix maps each channel on its own (gain on the diagonal, offset in row 4),
// with `tables` filled; false for a matrix that mixes channels.
bool ChannelTables(const Gdiplus::ColorMatrix& m, Tables& tables) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (i != j && m.m[i][j] != 0.0f)
                return false;
    for (int c = 0; c < 4; ++c)
        for (int v = 0; v < 256; ++v)
            tables[c][v] = ToLevel(m.m[c][c] * (static_cast<float>(v) / 255.0f) + m.m[4][c]);
    return true;
}

void IdentityTables(Tables& tables) {
    for (int c = 0; c < 4; ++c)
        for (int v = 0; v < 256; ++v)
            tables[c][v] = static_cast<BYTE>(v);
}

struct Colour {
    BYTE r, g, b, a;
};

Colour FromArgb(uint32_t argb) {
    return {static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8), static_cast<BYTE>(argb),
            static_cast<BYTE>(argb >> 24)};
}
BYTE Expand5(unsigned v) {
    return static_cast<BYTE>(v << 3 | v >> 2);
}
BYTE Expand6(unsigned v) {
    return static_cast<BYTE>(v << 2 | v >> 4);
}

Colour ReadPixel(const BitmapObject& bitmap, const BYTE* row, INT x) {
    switch (bitmap.format) {
        case PixelFormat1bppIndexed:
            return FromArgb(bitmap.palette[(row[x >> 3] >> (7 - (x & 7))) & 1]);
        case PixelFormat4bppIndexed:
            return FromArgb(bitmap.palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]);
        case PixelFormat8bppIndexed:
            return FromArgb(bitmap.palette[row[x]]);
        case PixelFormat16bppGrayScale: {
            const BYTE level = row[2 * x + 1];
            return {level, level, level, 255};
        }
        case PixelFormat16bppRGB555: {
            const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
            return {Expand5(v >> 10 & 31), Expand5(v >> 5 & 31), Expand5(v & 31), 255};
        }
        case PixelFormat16bppRGB565: {
            const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
            return {Expand5(v >> 11 & 31), Expand6(v >> 5 & 63), Expand5(v & 31), 255};
        }
        case PixelFormat24bppRGB: {
            const BYTE* p = row + 3 * x;
            return {p[2], p[1], p[0], 255};
        }
        case PixelFormat32bppRGB: {
            const BYTE* p = row + 4 * x;
            return {p[2], p[1], p[0], 255};
        }
        default: {
            const BYTE* p = row + 4 * x;
            return {p[2], p[1], p[0], p[3]};
        }
    }
}

// The palette entry nearest to `c` (squared distance of red, green and blue).
UINT NearestEntry(const BitmapObject& bitmap, Colour c) {
    UINT best = 0;
    int bestDistance = INT32_MAX;
    for (UINT i = 0; i < bitmap.paletteCount; ++i) {
        const Colour e = FromArgb(bitmap.palette[i]);
        const int dr = e.r - c.r, dg = e.g - c.g, db = e.b - c.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Sets the `bits`-bit index of pixel x, the first pixel in the high bits of its byte.
void PutIndex(BYTE* row, INT x, int bits, UINT index) {
    const int perByte = 8 / bits;
    const int shift = (perByte - 1 - x % perByte) * bits;
    const unsigned mask = ((1u << bits) - 1) << shift;
    BYTE& byte = row[x / perByte];
    byte = static_cast<BYTE>((byte & ~mask) | (index << shift & mask));
}

void WritePixel(const BitmapObject& target, BYTE* row, INT x, Colour c) {
    const PixelFormat format = target.format;
    switch (format) {
        case PixelFormat1bppIndexed:
            PutIndex(row, x, 1, NearestEntry(target, c));
            break;
        case PixelFormat4bppIndexed:
            PutIndex(row, x, 4, NearestEntry(target, c));
            break;
        case PixelFormat8bppIndexed:
            row[x] = static_cast<BYTE>(NearestEntry(target, c));
            break;
        case PixelFormat16bppRGB555: {
            const unsigned v = (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
            row[2 * x] = static_cast<BYTE>(v);
            row[2 * x + 1] = static_cast<BYTE>(v >> 8);
            break;
        }
        case PixelFormat16bppRGB565: {
            const unsigned v = (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
            row[2 * x] = static_cast<BYTE>(v);
            row[2 * x + 1] = static_cast<BYTE>(v >> 8);
            break;
        }
        case PixelFormat24bppRGB: {
            BYTE* p = row + 3 * x;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            break;
        }
        case PixelFormat32bppRGB:
        case PixelFormat32bppARGB: {
            BYTE* p = row + 4 * x;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = format == PixelFormat32bppRGB ? 255 : c.a;
            break;
        }
        default:
            break;  // 16-bit grey-scale targets get no graphics context
    }
}

Colour ApplyMatrix(const Gdiplus::ColorMatrix& m, Colour c) {
    const float in[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    BYTE out[4];
    for (int j = 0; j < 4; ++j) {
        float sum = m.m[4][j];
        for (int i = 0; i < 4; ++i)
            sum += in[i] * m.m[i][j];
        out[j] = ToLevel(sum);
    }
    return {out[0], out[1], out[2], out[3]};
}

// out[i] = table[in[i]], eight bytes per load and store.
void MapBytes(const BYTE* table, const BYTE* in, BYTE* out, size_t bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        uint64_t mapped = 0;
        for (int b = 0; b < 8; ++b)
            mapped |= static_cast<uint64_t>(table[word >> (8 * b) & 0xFF]) << (8 * b);
        std::memcpy(out + i, &mapped, 8);
    }
    for (; i < bytes; ++i)
        out[i] = table[in[i]];
}

// One row span of `count` pixels, source pixel `sx` to destination pixel `dx`.
void DrawSpan(const BitmapObject& src, const BYTE* srcRow, INT sx, const BitmapObject& dst,
              BYTE* dstRow, INT dx, INT count, const Tables* tables,
              const Gdiplus::ColorMatrix* matrix) {
    if (tables && src.format == dst.format) {
        const Tables& t = *tables;
        if (src.format == PixelFormat24bppRGB) {
            const BYTE* in = srcRow + 3 * static_cast<size_t>(sx);
            BYTE* out = dstRow + 3 * static_cast<size_t>(dx);
            const size_t bytes = 3 * static_cast<size_t>(count);
            if (std::memcmp(t[0], t[1], 256) == 0 && std::memcmp(t[0], t[2], 256) == 0) {
                MapBytes(t[0], in, out, bytes);
            } else {
                for (size_t i = 0; i < bytes; i += 3) {
                    out[i] = t[2][in[i]];
                    out[i + 1] = t[1][in[i + 1]];
                    out[i + 2] = t[0][in[i + 2]];
                }
            }
            return;
        }
        if (src.format == PixelFormat32bppRGB || src.format == PixelFormat32bppARGB) {
            const BYTE* in = srcRow + 4 * static_cast<size_t>(sx);
            BYTE* out = dstRow + 4 * static_cast<size_t>(dx);
            const bool opaque = src.format == PixelFormat32bppRGB;
            for (INT i = 0; i < count; ++i, in += 4, out += 4) {
                out[0] = t[2][in[0]];
                out[1] = t[1][in[1]];
                out[2] = t[0][in[2]];
                out[3] = opaque ? 255 : t[3][in[3]];
            }
            return;
        }
    }
    for (INT i = 0; i < count; ++i) {
        Colour c = ReadPixel(src, srcRow, sx + i);
        if (tables) {
            c = {(*tables)[0][c.r], (*tables)[1][c.g], (*tables)[2][c.b], (*tables)[3][c.a]};
        } else {
            c = ApplyMatrix(*matrix, c);
        }
        WritePixel(dst, dstRow, dx + i, c);
    }
}

}  // namespace

GraphicsObject* AsGraphics(Gdiplus::GpGraphics* graphics) {
    auto* object = static_cast<GraphicsObject*>(graphics);
    return object && object->magic == kGraphicsMagic ? object : nullptr;
}

}  // namespace host_gdiplus

namespace Gdiplus {
namespace DllExports {

using host_gdiplus::AsBitmap;
using host_gdiplus::AsGraphics;
using host_gdiplus::BitmapObject;
using host_gdiplus::GraphicsObject;

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
    if (Status status = host_gdiplus::Enter("GdipGetImageGraphicsContext"); status != Ok)
        return status;
    BitmapObject* target = AsBitmap(image);
    if (!target || !graphics)
        return InvalidParameter;
    *graphics = nullptr;
    if (target->format == PixelFormat16bppGrayScale)
        return OutOfMemory;
    auto* object = new (std::nothrow) GraphicsObject;
    if (!object)
        return OutOfMemory;
    object->magic = 0x47525048;
    object->target = target;
    ++host_gdiplus::g_liveGraphics;
    *graphics = object;
    return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
    host_gdiplus::Note("GdipDeleteGraphics");
    GraphicsObject* object = AsGraphics(graphics);
    if (!object)
        return InvalidParameter;
    object->magic = 0;
    --host_gdiplus::g_liveGraphics;
    delete object;
    return Ok;
}

GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, GpMatrixOrder order) {
    if (Status status = host_gdiplus::Enter("GdipTranslateWorldTransform"); status != Ok)
        return status;
    GraphicsObject* object = AsGraphics(graphics);
    if (!object)
        return InvalidParameter;
    if (order != MatrixOrderPrepend && order != MatrixOrderAppend)
        return InvalidParameter;
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return InvalidParameter;
    // A transform of translations alone: prepending and appending agree.
    object->dx += dx;
    object->dy += dy;
    return Ok;
}

GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty,
                                INT dstwidth, INT dstheight, INT srcx, INT srcy, INT srcwidth,
                                INT srcheight, GpUnit srcUnit,
                                const GpImageAttributes* imageAttributes, DrawImageAbort callback,
                                void* callbackData) {
    if (Status status = host_gdiplus::Enter("GdipDrawImageRectRectI"); status != Ok)
        return status;
    GraphicsObject* context = AsGraphics(graphics);
    BitmapObject* src = AsBitmap(image);
    if (!context || !src)
        return InvalidParameter;
    const host_gdiplus::AttributesObject* attributes = nullptr;
    if (imageAttributes) {
        attributes = host_gdiplus::AsAttributes(imageAttributes);
        if (!attributes)
            return InvalidParameter;
    }
    if (srcUnit != UnitPixel)
        return NotImplemented;
    if (dstwidth < 0 || dstheight < 0 || srcwidth < 0 || srcheight < 0)
        return InvalidParameter;
    if (dstwidth != srcwidth || dstheight != srcheight)
        return NotImplemented;  // unscaled only
    BitmapObject* dst = context->target;
    if (src == dst)
        return NotImplemented;
    if (src->locked || dst->locked)
        return ObjectBusy;

    // Where source pixel (srcx, srcy) lands: the destination rectangle moved by the world
    // translation. 64-bit arithmetic: nothing below can overflow.
    const double limit = 1e12;
    const int64_t originX =
        dstx + static_cast<int64_t>(std::llround(std::max(-limit, std::min(limit, context->dx))));
    const int64_t originY =
        dsty + static_cast<int64_t>(std::llround(std::max(-limit, std::min(limit, context->dy))));
    // The source rectangle within the source, then its image within the destination.
    int64_t x0 = std::max<int64_t>(srcx, 0);
    int64_t y0 = std::max<int64_t>(srcy, 0);
    int64_t x1 = std::min<int64_t>(static_cast<int64_t>(srcx) + srcwidth, src->width);
    int64_t y1 = std::min<int64_t>(static_cast<int64_t>(srcy) + srcheight, src->height);
    const int64_t shiftX = originX - srcx;  // destination x = source x + shiftX
    const int64_t shiftY = originY - srcy;
    x0 = std::max<int64_t>(x0, -shiftX);
    y0 = std::max<int64_t>(y0, -shiftY);
    x1 = std::min<int64_t>(x1, dst->width - shiftX);
    y1 = std::min<int64_t>(y1, dst->height - shiftY);
    if (x0 >= x1 || y0 >= y1)
        return Ok;

    host_gdiplus::Tables tables;
    const host_gdiplus::Tables* useTables = &tables;
    const ColorMatrix* matrix = nullptr;
    if (attributes && attributes->hasMatrix) {
        if (!host_gdiplus::ChannelTables(attributes->matrix, tables)) {
            useTables = nullptr;
            matrix = &attributes->matrix;
        }
    } else {
        host_gdiplus::IdentityTables(tables);
    }

    const INT count = static_cast<INT>(x1 - x0);
    for (int64_t y = y0; y < y1; ++y) {
        if (callback && callback(callbackData))
            return Aborted;
        const BYTE* srcRow = host_gdiplus::RowAt(*src, y);
        BYTE* dstRow = host_gdiplus::RowAt(*dst, y + shiftY);
        host_gdiplus::DrawSpan(*src, srcRow, static_cast<INT>(x0), *dst, dstRow,
                               static_cast<INT>(x0 + shiftX), count, useTables, matrix);
    }
    return Ok;
}

}  // namespace DllExports
}  // namespace Gdiplus
