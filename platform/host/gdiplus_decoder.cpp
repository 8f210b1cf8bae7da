// Host GDI+ stand-in: decoding a bitmap file from a stream, always from the stream's
// beginning. Uncompressed 1, 2, 4, 8, 16, 24 and 32 bits; 16- and 32-bit BI_BITFIELDS with the
// masks the platform's decoder takes; 4- and 8-bit run-length files; bottom-up and top-down
// rows; info headers of 40, 64, 108 and 124 bytes.
//
// It follows the platform's decoder where that one is stricter or decodes into another format
// than the file's (what Wine's GDI+ does, observed with tests/variants' probe; Windows' answer
// for these kinds is not documented):
// - 52- and 56-byte info headers are refused with GenericError;
// - bit-field masks other than 5-5-5 and 5-6-5 (16 bits) or blue-green-red in whole bytes, in
//   either order (32 bits), are refused with GenericError; an alpha mask other than the top
//   byte is ignored. Red in the low byte (x-b-g-r) is decoded only top-down: Wine's codec
//   faults reading such rows bottom-up (a page fault inside the platform), and the stand-in
//   refuses them with GenericError instead, so that no build takes that file further;
// - 2-bit files and run-length files are decoded into PixelFormat32bppRGB, and the bitmap
//   keeps the file's palette, as GdipGetImagePalette then shows.
// Where the documented platform differs from Wine, the stand-in keeps the documented answer:
// a 5-6-5 file gives PixelFormat16bppRGB565 (Wine: 32-bit), a 32-bit file with a top-byte
// alpha mask PixelFormat32bppARGB (Wine: 32bppRGB).
//
// Every size is checked against the stream's length with 64-bit arithmetic before anything
// is allocated, so a hostile header can neither overflow a size nor make a large allocation,
// and a truncated file is refused. Rows are read straight into the bitmap's own storage.
#include <cstring>
#include <new>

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
constexpr uint32_t kWholeBytesBgr[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
constexpr uint32_t kWholeBytesRgb[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};
constexpr uint32_t kTopByte = 0xFF000000;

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

// How the file's pixels become the bitmap's.
enum class Expansion {
    kNone,       // stored rows are the bitmap's rows
    kTwoBit,     // 2-bit indices through the palette into 32 bits
    kRunLength,  // BI_RLE4 / BI_RLE8 through the palette into 32 bits
};

struct Layout {
    INT width = 0;
    INT rows = 0;
    bool topDown = false;
    int bits = 0;
    PixelFormat format = PixelFormatUndefined;  // the bitmap's, which may not be the file's
    Expansion expansion = Expansion::kNone;
    uint64_t codedBytes = 0;  // run-length data
    uint32_t masks[4] = {};   // red, green, blue, alpha (BI_BITFIELDS only)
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

    // The platform's decoder refuses the two revisions without colour-space fields.
    if (infoBytes == 52 || infoBytes == 56)
        return GenericError;

    uint64_t tableOffset = kFileHeaderBytes + infoBytes;
    if (compression == BI_BITFIELDS) {
        if (bits != 16 && bits != 32)
            return UnknownImageFormat;
        layout->bitFields = true;
        if (infoBytes >= 108) {
            // V4 and V5 carry the masks themselves, alpha included.
            for (int i = 0; i < 4; ++i)
                layout->masks[i] = Le32(info + 40 + 4 * i);
        } else {
            // 40 bytes, and the 64-byte revision of the older system, whose fields there are
            // others: three masks follow the header.
            BYTE masks[12];
            if (streamBytes < tableOffset + sizeof(masks))
                return UnknownImageFormat;
            if (Status s = SeekTo(stream, tableOffset); s != Ok)
                return s;
            if (Status s = ReadExact(stream, masks, sizeof(masks)); s != Ok)
                return s;
            for (int i = 0; i < 3; ++i)
                layout->masks[i] = Le32(masks + 4 * i);
            tableOffset += sizeof(masks);
        }
    } else if (compression == BI_RLE4 || compression == BI_RLE8) {
        // Run-length rows are stored bottom row first; a top-down one describes nothing.
        if (bits != (compression == BI_RLE4 ? 4 : 8) || layout->topDown)
            return UnknownImageFormat;
        layout->expansion = Expansion::kRunLength;
    } else if (compression != BI_RGB) {
        return UnknownImageFormat;  // embedded codecs are not decoded
    }

    auto masksAre = [&](const uint32_t(&rgb)[3]) {
        return layout->masks[0] == rgb[0] && layout->masks[1] == rgb[1] &&
               layout->masks[2] == rgb[2];
    };
    switch (bits) {
        case 1:
            layout->format = PixelFormat1bppIndexed;
            break;
        case 2:
            layout->format = PixelFormat32bppRGB;
            layout->expansion = Expansion::kTwoBit;
            break;
        case 4:
            layout->format = layout->expansion == Expansion::kRunLength ? PixelFormat32bppRGB
                                                                        : PixelFormat4bppIndexed;
            break;
        case 8:
            layout->format = layout->expansion == Expansion::kRunLength ? PixelFormat32bppRGB
                                                                        : PixelFormat8bppIndexed;
            break;
        case 16:
            if (!layout->bitFields || (layout->masks[0] == 0x7C00 && layout->masks[1] == 0x03E0 &&
                                       layout->masks[2] == 0x001F))
                layout->format = PixelFormat16bppRGB555;
            else if (layout->masks[0] == 0xF800 && layout->masks[1] == 0x07E0 &&
                     layout->masks[2] == 0x001F)
                layout->format = PixelFormat16bppRGB565;
            else
                return GenericError;
            break;
        case 24:
            layout->format = PixelFormat24bppRGB;
            break;
        case 32:
            layout->format = PixelFormat32bppRGB;
            if (layout->bitFields) {
                if (!masksAre(kWholeBytesBgr) && !(masksAre(kWholeBytesRgb) && layout->topDown))
                    return GenericError;
                if (layout->masks[3] == kTopByte)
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
    if (layout->pixelOffset < kFileHeaderBytes + kInfoHeaderBytes ||
        layout->pixelOffset > streamBytes)
        return UnknownImageFormat;
    if (layout->expansion == Expansion::kRunLength) {
        // The coded size, or what the file holds when it gives none; never past the file.
        const uint64_t rest = streamBytes - layout->pixelOffset;
        const uint32_t declared = Le32(info + 20);
        layout->codedBytes = declared == 0 || declared > rest ? rest : declared;
        // A run fills at most 255 pixels (1020 bitmap bytes) per 2 coded bytes. A bitmap larger
        // than the codes could fill without moves is refused, so that a small hostile file
        // cannot make a large allocation.
        const uint64_t bitmapBytes = 4ull * static_cast<uint64_t>(width) * layout->rows;
        if (bitmapBytes > (uint64_t{1} << 20) && bitmapBytes / 1024 > layout->codedBytes)
            return UnknownImageFormat;
        return Ok;
    }
    const uint64_t pixelBytes = layout->stride * static_cast<uint64_t>(layout->rows);
    if (pixelBytes > streamBytes - layout->pixelOffset)
        return UnknownImageFormat;
    return Ok;
}

// Rewrites 32-bit pixels whose masks put red in the low byte into blue, green, red order;
// the fourth byte is alpha only where the top-byte alpha mask declares it.
void ReorderChannels(BitmapObject* bitmap, const uint32_t masks[4]) {
    const bool redLow = masks[0] == kWholeBytesRgb[0];
    const bool alpha = masks[3] == kTopByte;
    if (!redLow && alpha)
        return;
    for (INT y = 0; y < bitmap->height; ++y) {
        BYTE* pixel = bitmap->pixels + static_cast<size_t>(y) * bitmap->stride;
        for (INT x = 0; x < bitmap->width; ++x, pixel += 4) {
            if (redLow) {
                const BYTE red = pixel[0];
                pixel[0] = pixel[2];
                pixel[2] = red;
            }
            if (!alpha)
                pixel[3] = 0xFF;
        }
    }
}

// The 32-bit pixel of palette entry `index`; indices past the palette show black.
uint32_t Entry(const uint32_t* palette, UINT entries, UINT index) {
    return index < entries ? palette[index] : 0xFF000000u;
}

void Put32(BYTE* at, uint32_t argb) {
    at[0] = static_cast<BYTE>(argb);
    at[1] = static_cast<BYTE>(argb >> 8);
    at[2] = static_cast<BYTE>(argb >> 16);
    at[3] = static_cast<BYTE>(argb >> 24);
}

// 2-bit rows, read one at a time and widened through the palette.
Status ExpandTwoBitRows(IStream* stream, const Layout& layout, const uint32_t* palette,
                        BitmapObject* bitmap) {
    BYTE* row = new (std::nothrow) BYTE[layout.stride];
    if (!row)
        return Gdiplus::OutOfMemory;
    Status status = Ok;
    for (INT stored = 0; status == Ok && stored < layout.rows; ++stored) {
        status = ReadExact(stream, row, layout.stride);
        const INT y = layout.topDown ? stored : layout.rows - 1 - stored;
        BYTE* out = bitmap->pixels + static_cast<size_t>(y) * bitmap->stride;
        for (INT x = 0; status == Ok && x < layout.width; ++x) {
            const UINT index = row[x / 4] >> (6 - 2 * (x % 4)) & 3;
            Put32(out + 4 * static_cast<size_t>(x), Entry(palette, layout.paletteEntries, index));
        }
    }
    delete[] row;
    return status;
}

// Run-length data (bottom row first): runs, literal stretches, end of line, end of bitmap and
// moves. Whatever would land outside the image is dropped and the data ends at the end of
// the bitmap or of the bytes; pixels it never reaches stay zero.
void ExpandRunLength(const BYTE* data, uint64_t size, const Layout& layout, const uint32_t* palette,
                     BitmapObject* bitmap) {
    const bool four = layout.bits == 4;
    int64_t x = 0;
    int64_t stored = 0;  // stored row, 0 = the bottom one
    auto put = [&](UINT index) {
        if (x < layout.width && stored < layout.rows) {
            BYTE* out =
                bitmap->pixels + static_cast<size_t>(layout.rows - 1 - stored) * bitmap->stride;
            Put32(out + 4 * static_cast<size_t>(x), Entry(palette, layout.paletteEntries, index));
        }
        ++x;
    };
    uint64_t at = 0;
    while (at + 2 <= size && stored < layout.rows) {
        const BYTE count = data[at];
        const BYTE value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++stored;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // move right and up
            if (at + 2 > size)
                break;
            x += data[at];
            stored += data[at + 1];
            at += 2;
        } else {  // a literal stretch of `value` pixels, padded to 16 bits
            const uint64_t bytes = four ? (value + 1u) / 2 : value;
            if (at + bytes > size)
                break;
            for (int i = 0; i < value; ++i) {
                const BYTE byte = data[at + (four ? i / 2 : i)];
                put(four ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
            }
            at += bytes + (bytes & 1);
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
    Status status = SeekTo(stream, layout.pixelOffset);
    if (status == Ok && layout.expansion == Expansion::kTwoBit) {
        status = ExpandTwoBitRows(stream, layout, palette, bitmap);
    } else if (status == Ok && layout.expansion == Expansion::kRunLength) {
        BYTE* coded = new (std::nothrow) BYTE[layout.codedBytes ? layout.codedBytes : 1];
        status = coded ? ReadExact(stream, coded, layout.codedBytes) : Gdiplus::OutOfMemory;
        if (status == Ok)
            ExpandRunLength(coded, layout.codedBytes, layout, palette, bitmap);
        delete[] coded;
    } else if (status == Ok && layout.topDown) {
        // The bitmap's rows have the file's own stride, so each stored row lands in place.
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
