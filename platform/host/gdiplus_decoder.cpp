// Host GDI+ stand-in: decoding a bitmap file from a stream, always from the stream's
// beginning. Uncompressed 1, 4, 8, 16, 24 and 32 bits; 16- and 32-bit BI_BITFIELDS with the
// masks this format can hold; bottom-up and top-down rows.
//
// Every size is checked against the stream's length with 64-bit arithmetic before anything
// is allocated, so a hostile header can neither overflow a size nor make a large allocation,
// and a truncated file is refused. Rows are read straight into the bitmap's own storage.
#include <cstring>

#include "platform/bitmap_file.h"
#include "platform/host/gdiplus_flat.h"
#include "platform/host/gdiplus_objects.h"

namespace host_gdiplus {
namespace {

using Gdiplus::GenericError;
using Gdiplus::Ok;
using Gdiplus::UnknownImageFormat;

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
constexpr uint32_t kMaxInfoHeaderBytes = 124;  // the largest header revision
constexpr ULONG kMaxReadChunk = 1u << 30;

uint32_t Le32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const BYTE* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

Status SeekTo(IStream* stream, uint64_t offset) {
    LARGE_INTEGER move;
    move.QuadPart = static_cast<LONGLONG>(offset);
    return stream->Seek(move, STREAM_SEEK_SET, nullptr) < 0 ? GenericError : Ok;
}

// Reads exactly `bytes`; a short stream is a truncated file.
Status ReadExact(IStream* stream, void* into, uint64_t bytes) {
    BYTE* at = static_cast<BYTE*>(into);
    while (bytes > 0) {
        const ULONG chunk = bytes > kMaxReadChunk ? kMaxReadChunk : static_cast<ULONG>(bytes);
        ULONG read = 0;
        if (stream->Read(at, chunk, &read) < 0)
            return GenericError;
        if (read != chunk)
            return UnknownImageFormat;
        at += chunk;
        bytes -= chunk;
    }
    return Ok;
}

// The byte position of a mask's lowest bit when it selects one whole byte of a 32-bit
// pixel, else -1.
int WholeByteOf(uint32_t mask) {
    for (int byte = 0; byte < 4; ++byte)
        if (mask == 0xFFu << (8 * byte))
            return byte;
    return -1;
}

struct Layout {
    INT width = 0;
    INT rows = 0;
    bool topDown = false;
    int bits = 0;
    PixelFormat format = PixelFormatUndefined;
    uint32_t masks[4] = {};  // red, green, blue, alpha (BI_BITFIELDS only)
    bool bitFields = false;
    uint64_t paletteOffset = 0;
    UINT paletteEntries = 0;
    uint64_t pixelOffset = 0;
    uint64_t stride = 0;
    LONG xPelsPerMeter = 0;
    LONG yPelsPerMeter = 0;
};

// Reads and checks both headers and the masks; nothing is allocated here.
Status ReadLayout(IStream* stream, uint64_t streamBytes, Layout* layout) {
    BYTE head[kFileHeaderBytes + kMaxInfoHeaderBytes] = {};
    if (streamBytes < kFileHeaderBytes + kInfoHeaderBytes)
        return UnknownImageFormat;
    if (Status s = ReadExact(stream, head, kFileHeaderBytes + kInfoHeaderBytes); s != Ok)
        return s;
    if (Le16(head) != 0x4D42)
        return UnknownImageFormat;
    const BYTE* info = head + kFileHeaderBytes;
    const uint32_t infoBytes = Le32(info);
    if (infoBytes < kInfoHeaderBytes || infoBytes > kMaxInfoHeaderBytes)
        return UnknownImageFormat;
    if (infoBytes > kInfoHeaderBytes) {
        if (Status s = ReadExact(stream, head + kFileHeaderBytes + kInfoHeaderBytes,
                                 infoBytes - kInfoHeaderBytes);
            s != Ok)
            return s;
    }

    const int32_t width = static_cast<int32_t>(Le32(info + 4));
    const int32_t height = static_cast<int32_t>(Le32(info + 8));
    const int bits = Le16(info + 14);
    const uint32_t compression = Le32(info + 16);
    const uint32_t colorsUsed = Le32(info + 32);
    // INT32_MIN has no magnitude in 32 bits.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return UnknownImageFormat;
    layout->width = width;
    layout->rows = height < 0 ? -height : height;
    layout->topDown = height < 0;
    layout->bits = bits;
    layout->xPelsPerMeter = static_cast<LONG>(Le32(info + 24));
    layout->yPelsPerMeter = static_cast<LONG>(Le32(info + 28));

    uint64_t tableOffset = kFileHeaderBytes + infoBytes;
    if (compression == BI_BITFIELDS) {
        if (bits != 16 && bits != 32)
            return UnknownImageFormat;
        layout->bitFields = true;
        if (infoBytes >= 52) {
            // Later header revisions carry the masks themselves (alpha from 56 bytes on).
            for (int i = 0; i < 3; ++i)
                layout->masks[i] = Le32(info + 40 + 4 * i);
            if (infoBytes >= 56)
                layout->masks[3] = Le32(info + 52);
        } else {
            BYTE masks[12];
            if (streamBytes < tableOffset + sizeof(masks))
                return UnknownImageFormat;
            if (Status s = ReadExact(stream, masks, sizeof(masks)); s != Ok)
                return s;
            for (int i = 0; i < 3; ++i)
                layout->masks[i] = Le32(masks + 4 * i);
            tableOffset += sizeof(masks);
        }
    } else if (compression != BI_RGB) {
        return UnknownImageFormat;  // run-length and embedded codecs are not decoded
    }

    switch (bits) {
        case 1:
            layout->format = PixelFormat1bppIndexed;
            break;
        case 4:
            layout->format = PixelFormat4bppIndexed;
            break;
        case 8:
            layout->format = PixelFormat8bppIndexed;
            break;
        case 16:
            if (!layout->bitFields || (layout->masks[0] == 0x7C00 && layout->masks[1] == 0x03E0 &&
                                       layout->masks[2] == 0x001F && layout->masks[3] == 0))
                layout->format = PixelFormat16bppRGB555;
            else if (layout->masks[0] == 0xF800 && layout->masks[1] == 0x07E0 &&
                     layout->masks[2] == 0x001F && layout->masks[3] == 0)
                layout->format = PixelFormat16bppRGB565;
            else
                return UnknownImageFormat;
            break;
        case 24:
            layout->format = PixelFormat24bppRGB;
            break;
        case 32:
            layout->format = PixelFormat32bppRGB;
            if (layout->bitFields) {
                const int r = WholeByteOf(layout->masks[0]);
                const int g = WholeByteOf(layout->masks[1]);
                const int b = WholeByteOf(layout->masks[2]);
                const int a = layout->masks[3] ? WholeByteOf(layout->masks[3]) : -2;
                if (r < 0 || g < 0 || b < 0 || a == -1 || r == g || g == b || r == b || a == r ||
                    a == g || a == b)
                    return UnknownImageFormat;
                if (layout->masks[3])
                    layout->format = PixelFormat32bppARGB;
            }
            break;
        default:
            return UnknownImageFormat;
    }

    if (bits <= 8) {
        const UINT most = 1u << bits;
        layout->paletteEntries = colorsUsed == 0 || colorsUsed > most ? most : colorsUsed;
        layout->paletteOffset = tableOffset;
        if (streamBytes < tableOffset + 4ull * layout->paletteEntries)
            return UnknownImageFormat;
    }

    layout->stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    layout->pixelOffset = Le32(head + 10);
    const uint64_t pixelBytes = layout->stride * static_cast<uint64_t>(layout->rows);
    if (layout->pixelOffset < kFileHeaderBytes + kInfoHeaderBytes ||
        layout->pixelOffset > streamBytes || pixelBytes > streamBytes - layout->pixelOffset)
        return UnknownImageFormat;
    return Ok;
}

// Rewrites 32-bit pixels whose masks place the channels elsewhere into blue, green, red,
// alpha byte order.
void ReorderChannels(BitmapObject* bitmap, const uint32_t masks[4]) {
    const int r = WholeByteOf(masks[0]), g = WholeByteOf(masks[1]), b = WholeByteOf(masks[2]);
    const int a = masks[3] ? WholeByteOf(masks[3]) : -1;
    if (r == 2 && g == 1 && b == 0 && (a == -1 || a == 3))
        return;
    for (INT y = 0; y < bitmap->height; ++y) {
        BYTE* pixel = bitmap->pixels + static_cast<size_t>(y) * bitmap->stride;
        for (INT x = 0; x < bitmap->width; ++x, pixel += 4) {
            const BYTE in[4] = {pixel[0], pixel[1], pixel[2], pixel[3]};
            pixel[0] = in[b];
            pixel[1] = in[g];
            pixel[2] = in[r];
            pixel[3] = a >= 0 ? in[a] : 0xFF;
        }
    }
}

Status Decode(const char* name, IStream* stream, Gdiplus::GpBitmap** out) {
    if (Status status = Enter(name); status != Ok)
        return status;
    if (!out)
        return Gdiplus::InvalidParameter;
    *out = nullptr;
    if (!stream)
        return Gdiplus::InvalidParameter;

    // The length first, then the whole file from its beginning, wherever the stream stood.
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    ULARGE_INTEGER end;
    end.QuadPart = 0;
    if (stream->Seek(zero, STREAM_SEEK_END, &end) < 0)
        return GenericError;
    if (SeekTo(stream, 0) != Ok)
        return GenericError;
    Layout layout;
    if (Status s = ReadLayout(stream, end.QuadPart, &layout); s != Ok)
        return s;

    uint32_t palette[256] = {};
    if (layout.paletteEntries > 0) {
        BYTE entries[4 * 256];
        if (Status s = SeekTo(stream, layout.paletteOffset); s != Ok)
            return s;
        if (Status s = ReadExact(stream, entries, 4ull * layout.paletteEntries); s != Ok)
            return s;
        for (UINT i = 0; i < layout.paletteEntries; ++i) {
            const BYTE* e = entries + 4 * i;
            palette[i] = 0xFF000000u | static_cast<uint32_t>(e[2]) << 16 |
                         static_cast<uint32_t>(e[1]) << 8 | e[0];
        }
    }

    BitmapObject* bitmap = nullptr;
    if (Status s = NewBitmap(layout.width, layout.rows, layout.format, &bitmap); s != Ok)
        return s;
    // The bitmap's rows have the file's own stride, so each stored row lands in place.
    Status status = SeekTo(stream, layout.pixelOffset);
    if (status == Ok && layout.topDown) {
        status = ReadExact(stream, bitmap->pixels, bitmap->bytes);
    } else {
        for (INT stored = 0; status == Ok && stored < layout.rows; ++stored) {
            BYTE* row = bitmap->pixels + static_cast<size_t>(layout.rows - 1 - stored) *
                                             static_cast<size_t>(layout.stride);
            status = ReadExact(stream, row, layout.stride);
        }
    }
    if (status != Ok) {
        FreeBitmap(bitmap);
        return status;
    }
    if (layout.bits == 32 && layout.bitFields)
        ReorderChannels(bitmap, layout.masks);
    if (layout.paletteEntries > 0) {
        std::memcpy(bitmap->palette, palette, sizeof(palette));
        bitmap->paletteCount = layout.paletteEntries;
    }
    bitmap->dpiX = static_cast<Gdiplus::REAL>(layout.xPelsPerMeter * 0.0254);
    bitmap->dpiY = static_cast<Gdiplus::REAL>(layout.yPelsPerMeter * 0.0254);
    *out = bitmap;
    return Ok;
}

}  // namespace
}  // namespace host_gdiplus

namespace Gdiplus {
namespace DllExports {

GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) {
    return host_gdiplus::Decode("GdipCreateBitmapFromStream", stream, bitmap);
}

// Bitmap files carry no colour profile this stand-in would apply, so both entries decode
// alike.
GpStatus GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap) {
    return host_gdiplus::Decode("GdipCreateBitmapFromStreamICM", stream, bitmap);
}

}  // namespace DllExports
}  // namespace Gdiplus
