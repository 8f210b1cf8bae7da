// Host GDI+ stand-in: decoding a bitmap file from a stream, always from the stream's
// beginning, with the answers Windows' decoder is recorded to give (the platform notes'
// "What Windows' GDI+ answers"; most of them come from the weaker of its two sources, which
// is marked below where only it speaks):
// - 1-, 4- and 8-bit uncompressed files, with 12-, 40-, 56-, 108- or 124-byte info headers:
//   the indexed format of that depth, with the file's palette;
// - 16-bit files, uncompressed or with 5-5-5 or 5-6-5 masks: PixelFormat32bppRGB, each channel
//   widened by repeating its top bits (a 16-bit format survives only for bitmaps made from a
//   DIB, never for a file);
// - 24 bits: PixelFormat24bppRGB; 32 bits uncompressed, or bit fields with whole-byte masks in
//   any order, either row order: PixelFormat32bppRGB with the channels placed by the masks and
//   any alpha mask ignored;
// - run-length files (BI_RLE4, BI_RLE8), either row order: PixelFormat32bppRGB;
// - refused with OutOfMemory, Windows' Status for a bitmap file it will not take: 2-bit files,
//   52- and 64-byte info headers, missing or impossible masks, and files whose pixel data
//   (even the pad of the last row) or palette is shorter than declared.
// Where nothing is recorded the stand-in keeps its earlier, stricter choices, and refuses
// those files with the same Status: 16-bit masks other than 5-5-5 and 5-6-5 (the record says
// only that some load with colours not decoded by their masks), 32-bit masks off byte
// boundaries, 12-byte headers at other depths, embedded codecs. Bytes without the bitmap
// signature are no bitmap file at all: UnknownImageFormat. A stream that fails a call gives
// GenericError.
//
// Every size is checked against the stream's length with 64-bit arithmetic before anything
// is allocated, so a hostile header can neither overflow a size nor make a large allocation.
// Rows are read straight into the bitmap's own storage where the file's layout is the bitmap's.
#include <atomic>
#include <cstring>
#include <new>

#include "platform/bitmap_file.h"
#include "platform/bitmap_format.h"
#include "platform/host/gdiplus_flat.h"
#include "platform/host/gdiplus_objects.h"
#include "platform/little_endian.h"
#include "platform/stream_size.h"

namespace host_gdiplus {
namespace {

using Gdiplus::GenericError;
using Gdiplus::Ok;
using Gdiplus::UnknownImageFormat;

// What Windows answers for a bitmap file its decoder will not take.
constexpr Status kRefused = Gdiplus::OutOfMemory;

using bitmap_format::kFileHeaderBytes;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kMaxInfoHeaderBytes = 124;  // the largest header revision
constexpr ULONG kMaxReadChunk = 1u << 30;
constexpr uint32_t kRedMask555 = bitmap_format::kMasks555.red;
constexpr uint32_t kGreenMask555 = bitmap_format::kMasks555.green;
constexpr uint32_t kRedMask565 = bitmap_format::kMasks565.red;
constexpr uint32_t kGreenMask565 = bitmap_format::kMasks565.green;
constexpr uint32_t kBlueMask16 = bitmap_format::kMasks565.blue;

using little_endian::Read16;
using little_endian::Read32;

// A stream that fails a call gives GenericError.
Status MoveTo(IStream* stream, uint64_t offset) {
    return FAILED(::SeekTo(stream, offset)) ? GenericError : Ok;
}

// Reads exactly `bytes`; a stream that gives fewer holds less than the file declares.
Status ReadExact(IStream* stream, void* into, uint64_t bytes) {
    BYTE* at = static_cast<BYTE*>(into);
    while (bytes > 0) {
        const ULONG chunk = bytes > kMaxReadChunk ? kMaxReadChunk : static_cast<ULONG>(bytes);
        ULONG read = 0;
        if (stream->Read(at, chunk, &read) < 0)
            return GenericError;
        if (read != chunk)
            return kRefused;
        at += chunk;
        bytes -= chunk;
    }
    return Ok;
}

// How the file's pixels become the bitmap's.
enum class Expansion {
    kNone,           // stored rows are the bitmap's rows
    kSixteenBit,     // 5-5-5 or 5-6-5 pixels widened into 32 bits
    kByteBitFields,  // 32-bit pixels whose channels the masks place, put in blue-green-red
    kRunLength,      // BI_RLE4 / BI_RLE8 through the palette into 32 bits
};

struct Layout {
    INT width = 0;
    INT rows = 0;
    bool topDown = false;
    int bits = 0;
    PixelFormat format = PixelFormatUndefined;  // the bitmap's, which is not always the file's
    Expansion expansion = Expansion::kNone;
    uint64_t codedBytes = 0;  // run-length data
    bool sixFiveSix = false;
    int channelByte[3] = {2, 1, 0};  // 32-bit bit fields: the byte holding red, green, blue
    uint64_t paletteOffset = 0;
    UINT paletteEntries = 0;
    UINT paletteEntryBytes = 4;  // 3 after a 12-byte header
    uint64_t pixelOffset = 0;
    uint64_t stride = 0;
    LONG xPelsPerMeter = 0;
    LONG yPelsPerMeter = 0;
};

// The byte a whole-byte mask selects, or -1 for any other mask.
int WholeByte(uint32_t mask) {
    for (int i = 0; i < 4; ++i)
        if (mask == 0xFFu << (8 * i))
            return i;
    return -1;
}

std::atomic<bool> g_keepSixteenBit{false};  // see KeepSixteenBitFormatsForTests

// The file header and the whole info header, read into `head` after the signature and the
// info header's size are checked; `*infoBytes` receives that size.
Status ReadHeaders(IStream* stream, uint64_t streamBytes,
                   BYTE (&head)[kFileHeaderBytes + kMaxInfoHeaderBytes], uint32_t* infoBytes) {
    const uint64_t start = streamBytes < kFileHeaderBytes + 4 ? streamBytes : kFileHeaderBytes + 4;
    if (start < 2)
        return UnknownImageFormat;
    if (Status s = ReadExact(stream, head, start); s != Ok)
        return s;
    if (Read16(head) != kBitmapFileType)
        return UnknownImageFormat;
    if (start < kFileHeaderBytes + 4)
        return kRefused;
    const uint32_t bytes = Read32(head + kFileHeaderBytes);
    // The revisions Windows decodes; it refuses the 52-byte one and the 64-byte one of the
    // older system.
    if (bytes != kCoreHeaderBytes && bytes != kInfoHeaderBytes && bytes != 56 && bytes != 108 &&
        bytes != kMaxInfoHeaderBytes)
        return kRefused;
    if (streamBytes < kFileHeaderBytes + bytes)
        return kRefused;
    if (Status s = ReadExact(stream, head + kFileHeaderBytes + 4, bytes - 4); s != Ok)
        return s;
    *infoBytes = bytes;
    return Ok;
}

// The fields of either info header that decide the layout.
struct InfoFields {
    bool core = false;  // the 12-byte header
    int32_t width = 0;
    int32_t height = 0;
    int bits = 0;
    uint32_t compression = BI_RGB;
    uint32_t colorsUsed = 0;
};

// The info header's fields, with the size, row order, depth and resolution put in `layout`.
Status ReadInfoFields(const BYTE* info, uint32_t infoBytes, InfoFields* f, Layout* layout) {
    f->core = infoBytes == kCoreHeaderBytes;
    // The 12-byte header has 16-bit unsigned sizes, rows always bottom-up, no compression.
    f->width = f->core ? Read16(info + 4) : static_cast<int32_t>(Read32(info + 4));
    f->height = f->core ? Read16(info + 6) : static_cast<int32_t>(Read32(info + 8));
    f->bits = f->core ? Read16(info + 10) : Read16(info + 14);
    f->compression = f->core ? BI_RGB : Read32(info + 16);
    f->colorsUsed = f->core ? 0 : Read32(info + 32);
    // INT32_MIN has no magnitude in 32 bits.
    if (f->width <= 0 || f->height == 0 || f->height == INT32_MIN)
        return kRefused;
    layout->width = f->width;
    layout->rows = f->height < 0 ? -f->height : f->height;
    layout->topDown = f->height < 0;
    layout->bits = f->bits;
    if (!f->core) {
        layout->xPelsPerMeter = static_cast<LONG>(Read32(info + 24));
        layout->yPelsPerMeter = static_cast<LONG>(Read32(info + 28));
    }
    // Only the indexed depths are recorded as decoded after a 12-byte header.
    if (f->core && f->bits != 1 && f->bits != 4 && f->bits != 8)
        return kRefused;
    return Ok;
}

// The compression's part: the masks of a bit-field file (red, green, blue; from a longer
// header, or the three that follow a 40-byte one, which then move `*tableOffset` past them),
// or the run-length expansion.
Status ReadCompression(IStream* stream, uint64_t streamBytes, const BYTE* info, uint32_t infoBytes,
                       const InfoFields& f, uint32_t masks[3], uint64_t* tableOffset,
                       Layout* layout) {
    if (f.compression == BI_BITFIELDS) {
        if (f.bits != 16 && f.bits != 32)
            return kRefused;
        if (infoBytes > kInfoHeaderBytes) {
            // The 56-byte revision, V4 and V5 carry the masks themselves.
            for (int i = 0; i < 3; ++i)
                masks[i] = Read32(info + 40 + 4 * i);
            return Ok;
        }
        BYTE stored[12];
        if (streamBytes < *tableOffset + sizeof(stored))
            return kRefused;
        if (Status s = MoveTo(stream, *tableOffset); s != Ok)
            return s;
        if (Status s = ReadExact(stream, stored, sizeof(stored)); s != Ok)
            return s;
        for (int i = 0; i < 3; ++i)
            masks[i] = Read32(stored + 4 * i);
        *tableOffset += sizeof(stored);
        return Ok;
    }
    if (f.compression == BI_RLE4 || f.compression == BI_RLE8) {
        if (f.bits != (f.compression == BI_RLE4 ? 4 : 8))
            return kRefused;
        layout->expansion = Expansion::kRunLength;
        return Ok;
    }
    if (f.compression != BI_RGB)
        return kRefused;  // embedded codecs: nothing recorded, not decoded here
    return Ok;
}

// The bitmap's format for the file's depth and masks, and how its pixels become the bitmap's.
Status ChooseFormat(const InfoFields& f, const uint32_t masks[3], Layout* layout) {
    const bool bitFields = f.compression == BI_BITFIELDS;
    switch (f.bits) {
        case 1:
            layout->format = PixelFormat1bppIndexed;
            return Ok;
        case 4:
        case 8:
            if (layout->expansion == Expansion::kRunLength)
                layout->format = PixelFormat32bppRGB;
            else
                layout->format = f.bits == 4 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed;
            return Ok;
        case 16:
            if (!bitFields ||
                (masks[0] == kRedMask555 && masks[1] == kGreenMask555 && masks[2] == kBlueMask16))
                layout->sixFiveSix = false;
            else if (masks[0] == kRedMask565 && masks[1] == kGreenMask565 &&
                     masks[2] == kBlueMask16)
                layout->sixFiveSix = true;
            else
                return kRefused;
            if (g_keepSixteenBit.load()) {
                layout->format =
                    layout->sixFiveSix ? PixelFormat16bppRGB565 : PixelFormat16bppRGB555;
            } else {
                layout->format = PixelFormat32bppRGB;
                layout->expansion = Expansion::kSixteenBit;
            }
            return Ok;
        case 24:
            layout->format = PixelFormat24bppRGB;
            return Ok;
        case 32:
            layout->format = PixelFormat32bppRGB;
            if (bitFields) {
                // Whole-byte masks in any order, each channel in a byte of its own; the
                // alpha mask is ignored, the fourth byte reads as opaque.
                for (int i = 0; i < 3; ++i)
                    layout->channelByte[i] = WholeByte(masks[i]);
                const int* c = layout->channelByte;
                if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] == c[1] || c[0] == c[2] ||
                    c[1] == c[2])
                    return kRefused;
                layout->expansion = Expansion::kByteBitFields;
            }
            return Ok;
        default:
            return kRefused;  // 2 bits among them
    }
}

// The palette of an indexed depth at `tableOffset`, whole inside the stream.
Status PlacePalette(uint64_t streamBytes, const InfoFields& f, uint64_t tableOffset,
                    Layout* layout) {
    if (f.bits > 8)
        return Ok;
    const UINT most = 1u << f.bits;
    layout->paletteEntries = f.colorsUsed == 0 || f.colorsUsed > most ? most : f.colorsUsed;
    layout->paletteEntryBytes = f.core ? 3 : 4;
    layout->paletteOffset = tableOffset;
    if (streamBytes <
        tableOffset + static_cast<uint64_t>(layout->paletteEntryBytes) * layout->paletteEntries)
        return kRefused;
    return Ok;
}

// Where the pixels start and how many bytes of them the file must hold: every declared row
// whole, the pad of the last one included, or the run-length codes.
Status PlacePixels(uint64_t streamBytes, const BYTE* head, uint32_t infoBytes, Layout* layout) {
    const BYTE* info = head + kFileHeaderBytes;
    layout->stride = (static_cast<uint64_t>(layout->width) * layout->bits + 31) / 32 * 4;
    layout->pixelOffset = Read32(head + 10);
    if (layout->pixelOffset < kFileHeaderBytes + infoBytes || layout->pixelOffset > streamBytes)
        return kRefused;
    if (layout->expansion == Expansion::kRunLength) {
        // The coded size, or what the file holds when it gives none; never past the file.
        const uint64_t rest = streamBytes - layout->pixelOffset;
        const uint32_t declared = Read32(info + 20);
        layout->codedBytes = declared == 0 || declared > rest ? rest : declared;
        // The stand-in's own guard, not a recorded answer: a run fills at most 255 pixels
        // (1020 bitmap bytes) per 2 coded bytes, and a bitmap larger than the codes could fill
        // without moves is refused, so that a small hostile file cannot make a large
        // allocation.
        const uint64_t bitmapBytes =
            4ull * static_cast<uint64_t>(layout->width) * static_cast<uint64_t>(layout->rows);
        if (bitmapBytes > (uint64_t{1} << 20) && bitmapBytes / 1024 > layout->codedBytes)
            return kRefused;
        return Ok;
    }
    const uint64_t pixelBytes = layout->stride * static_cast<uint64_t>(layout->rows);
    if (pixelBytes > streamBytes - layout->pixelOffset)
        return kRefused;
    return Ok;
}

// Reads and checks both headers and the masks; nothing is allocated here.
Status ReadLayout(IStream* stream, uint64_t streamBytes, Layout* layout) {
    BYTE head[kFileHeaderBytes + kMaxInfoHeaderBytes] = {};
    uint32_t infoBytes = 0;
    if (Status s = ReadHeaders(stream, streamBytes, head, &infoBytes); s != Ok)
        return s;
    const BYTE* info = head + kFileHeaderBytes;
    InfoFields fields;
    if (Status s = ReadInfoFields(info, infoBytes, &fields, layout); s != Ok)
        return s;
    uint64_t tableOffset = kFileHeaderBytes + infoBytes;
    uint32_t masks[3] = {};
    if (Status s = ReadCompression(stream, streamBytes, info, infoBytes, fields, masks,
                                   &tableOffset, layout);
        s != Ok)
        return s;
    if (Status s = ChooseFormat(fields, masks, layout); s != Ok)
        return s;
    if (Status s = PlacePalette(streamBytes, fields, tableOffset, layout); s != Ok)
        return s;
    return PlacePixels(streamBytes, head, infoBytes, layout);
}

// The bitmap's row for the file's `stored`-th row.
BYTE* RowFor(BitmapObject* bitmap, const Layout& layout, int64_t stored) {
    const int64_t y = layout.topDown ? stored : layout.rows - 1 - stored;
    return bitmap->pixels + static_cast<size_t>(y) * static_cast<size_t>(bitmap->stride);
}

BYTE Widen(unsigned value, int bits) {
    return static_cast<BYTE>(value << (8 - bits) | value >> (2 * bits - 8));
}

// 16-bit rows, read one at a time and widened into 32-bit blue-green-red-opaque pixels.
Status WidenSixteenBitRows(IStream* stream, const Layout& layout, BitmapObject* bitmap) {
    BYTE* row = new (std::nothrow) BYTE[layout.stride];
    if (!row)
        return Gdiplus::OutOfMemory;
    const int greenBits = layout.sixFiveSix ? 6 : 5;
    const int redShift = 5 + greenBits;
    Status status = Ok;
    for (INT stored = 0; status == Ok && stored < layout.rows; ++stored) {
        status = ReadExact(stream, row, layout.stride);
        BYTE* out = RowFor(bitmap, layout, stored);
        for (INT x = 0; status == Ok && x < layout.width; ++x, out += 4) {
            const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
            out[0] = Widen(v & 31, 5);
            out[1] = Widen(v >> 5 & ((1u << greenBits) - 1), greenBits);
            out[2] = Widen(v >> redShift & 31, 5);
            out[3] = 0xFF;
        }
    }
    delete[] row;
    return status;
}

// Puts 32-bit pixels whose masks place the channels in any bytes into blue, green, red order,
// the fourth byte opaque.
void PlaceChannels(BitmapObject* bitmap, const Layout& layout) {
    const int* c = layout.channelByte;
    for (INT y = 0; y < bitmap->height; ++y) {
        BYTE* pixel = bitmap->pixels + static_cast<size_t>(y) * bitmap->stride;
        for (INT x = 0; x < bitmap->width; ++x, pixel += 4) {
            const BYTE red = pixel[c[0]], green = pixel[c[1]], blue = pixel[c[2]];
            pixel[0] = blue;
            pixel[1] = green;
            pixel[2] = red;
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

// Run-length data: runs, literal stretches, end of line, end of bitmap and moves, rows in the
// file's order. Whatever would land outside the image is dropped and the data ends at the end
// of the bitmap or of the bytes. No record says what Windows leaves in the pixels the codes
// skip (a move, an early end of line or of the bitmap): here they are black (zero), from the
// cleared bitmap, never anything memory held before.
void ExpandRunLength(const BYTE* data, uint64_t size, const Layout& layout, const uint32_t* palette,
                     BitmapObject* bitmap) {
    const bool four = layout.bits == 4;
    int64_t x = 0;
    int64_t stored = 0;  // stored row, 0 = the first in the file
    auto put = [&](UINT index) {
        if (x < layout.width && stored < layout.rows)
            Put32(RowFor(bitmap, layout, stored) + 4 * static_cast<size_t>(x),
                  Entry(palette, layout.paletteEntries, index));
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
        } else if (value == 2) {  // move right and on by rows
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

Status ReadPalette(IStream* stream, const Layout& layout, uint32_t* palette) {
    BYTE entries[4 * 256];
    const UINT size = layout.paletteEntryBytes;
    if (Status s = MoveTo(stream, layout.paletteOffset); s != Ok)
        return s;
    if (Status s = ReadExact(stream, entries, static_cast<uint64_t>(size) * layout.paletteEntries);
        s != Ok)
        return s;
    // Entries are forced opaque whatever their fourth byte.
    for (UINT i = 0; i < layout.paletteEntries; ++i) {
        const BYTE* e = entries + size * i;
        palette[i] = 0xFF000000u | static_cast<uint32_t>(e[2]) << 16 |
                     static_cast<uint32_t>(e[1]) << 8 | e[0];
    }
    return Ok;
}

Status ReadPixels(IStream* stream, const Layout& layout, const uint32_t* palette,
                  BitmapObject* bitmap) {
    if (Status s = MoveTo(stream, layout.pixelOffset); s != Ok)
        return s;
    switch (layout.expansion) {
        case Expansion::kSixteenBit:
            return WidenSixteenBitRows(stream, layout, bitmap);
        case Expansion::kRunLength: {
            BYTE* coded = new (std::nothrow) BYTE[layout.codedBytes ? layout.codedBytes : 1];
            Status status =
                coded ? ReadExact(stream, coded, layout.codedBytes) : Gdiplus::OutOfMemory;
            if (status == Ok)
                ExpandRunLength(coded, layout.codedBytes, layout, palette, bitmap);
            delete[] coded;
            return status;
        }
        case Expansion::kNone:
        case Expansion::kByteBitFields:
            break;
    }
    // The bitmap's rows have the file's own stride, so each stored row lands in place.
    if (layout.topDown)
        return ReadExact(stream, bitmap->pixels, bitmap->bytes);
    for (INT stored = 0; stored < layout.rows; ++stored)
        if (Status s = ReadExact(stream, RowFor(bitmap, layout, stored), layout.stride); s != Ok)
            return s;
    return Ok;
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
    ULONG64 end = 0;
    if (FAILED(SeekToEnd(stream, &end)))
        return GenericError;
    if (MoveTo(stream, 0) != Ok)
        return GenericError;
    Layout layout;
    if (Status s = ReadLayout(stream, end, &layout); s != Ok)
        return s;

    uint32_t palette[256] = {};
    if (layout.paletteEntries > 0) {
        if (Status s = ReadPalette(stream, layout, palette); s != Ok)
            return s;
    }

    BitmapObject* bitmap = nullptr;
    if (Status s = NewBitmap(layout.width, layout.rows, layout.format, &bitmap); s != Ok)
        return s;
    if (Status s = ReadPixels(stream, layout, palette, bitmap); s != Ok) {
        FreeBitmap(bitmap);
        return s;
    }
    if (layout.expansion == Expansion::kByteBitFields)
        PlaceChannels(bitmap, layout);
    // The file's palette. A 32-bit bitmap made from a run-length file keeps it too: no record
    // says what Windows reports there, and this is the earlier choice (Wine's answer).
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

void KeepSixteenBitFormatsForTests(bool keep) {
    g_keepSixteenBit.store(keep);
}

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
