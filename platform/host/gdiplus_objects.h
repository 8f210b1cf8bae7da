// The host GDI+ stand-in's own objects behind the opaque handles, shared by its source files.
// Nothing outside platform/host/gdiplus_*.cpp includes this header.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/host/gdiplus_types.h"

namespace host_gdiplus {

using Gdiplus::PixelFormat;
using Gdiplus::Status;

// Counts the call in the test log, asks the seam, and refuses calls made while the library
// is not started. Ok when the call may go on.
Status Enter(const char* name);
// Records a call that never fails (releases) in the test log.
void Note(const char* name);

struct BitmapObject : Gdiplus::GpBitmap {
    uint32_t magic = 0;
    INT width = 0;
    INT height = 0;
    PixelFormat format = PixelFormatUndefined;
    // Bytes from one row to the next, row 0 the top row at `pixels`. The library's own
    // bitmaps: positive, rows padded to 4 bytes. Over caller memory: the caller's, which may
    // be negative (a bottom-up buffer walked up from its top row).
    INT stride = 0;
    BYTE* pixels = nullptr;
    bool callerMemory = false;  // `pixels` is lent by the caller: never freed or counted here
    size_t bytes = 0;
    size_t capacity = 0;         // of the pixel block, which may be a reused larger one
    uint32_t palette[256] = {};  // ARGB, indexed formats only
    UINT paletteCount = 0;
    Gdiplus::REAL dpiX = 0.0f;
    Gdiplus::REAL dpiY = 0.0f;
    bool locked = false;
};

struct GraphicsObject : Gdiplus::GpGraphics {
    uint32_t magic = 0;
    BitmapObject* target = nullptr;
    double dx = 0.0;  // world translation
    double dy = 0.0;
};

struct AttributesObject : Gdiplus::GpImageAttributes {
    uint32_t magic = 0;
    bool hasMatrix = false;
    Gdiplus::ColorMatrix matrix{};
};

// Row `y` of `bitmap`, whatever the sign of its stride.
inline BYTE* RowAt(const BitmapObject& bitmap, int64_t y) {
    return bitmap.pixels + static_cast<std::ptrdiff_t>(y) * bitmap.stride;
}

// Bits per pixel of a format the stand-in supports, 0 for any other.
int BitsPerPixel(PixelFormat format);
bool IsIndexed(PixelFormat format);
// Fills `palette` with the colours a new bitmap of an indexed depth (1, 4 or 8 bits) has, and
// returns their count.
UINT DefaultPalette(int bits, uint32_t* palette);

// A live bitmap behind `image`, or null.
BitmapObject* AsBitmap(Gdiplus::GpImage* image);
GraphicsObject* AsGraphics(Gdiplus::GpGraphics* graphics);
const AttributesObject* AsAttributes(const Gdiplus::GpImageAttributes* attributes);

// A zero-filled bitmap (InvalidParameter for a bad size or format, OutOfMemory), also when its
// pixels take a block an earlier bitmap gave back.
Status NewBitmap(INT width, INT height, PixelFormat format, BitmapObject** bitmap);
// A bitmap over the caller's `scan0` (its top row) with the caller's `stride`: InvalidParameter
// for a bad size or format, a stride of 0, one that is not a multiple of 4 (the platform
// documents that it must be) or one shorter than a row.
Status NewBitmapOver(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                     BitmapObject** bitmap);
void FreeBitmap(BitmapObject* bitmap);

// Live-object counters, moved by the files that make and release each kind.
extern std::atomic<int> g_liveImages;
extern std::atomic<int> g_liveGraphics;
extern std::atomic<int> g_liveAttributes;
extern std::atomic<int> g_liveLocks;

}  // namespace host_gdiplus
