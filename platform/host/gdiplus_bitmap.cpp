// Host GDI+ stand-in: bitmaps (creation, copy, disposal, queries) and the pixel lock.
// Pixels live in one zero-filled block per bitmap, top row first, rows padded to 4 bytes, or
// in the caller's memory with the caller's stride (negative for a bottom-up buffer); a lock
// in the bitmap's own format hands out those pixels themselves, without a copy.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/host/fault_injection.h"
#include "platform/host/gdiplus_flat.h"
#include "platform/host/gdiplus_host.h"
#include "platform/host/gdiplus_objects.h"

namespace host_gdiplus {
namespace {

constexpr uint32_t kBitmapMagic = 0x474D4250;  // "PBMG"
constexpr uint32_t kDeadMagic = 0xDEADBEEF;
// Far beyond any scanned page (an A4 page at 1200 dpi, 32 bits, is about 560 MB); keeps a
// hostile size from reaching the allocator.
constexpr uint64_t kMaxBitmapBytes = uint64_t{4} << 30;

// Freed pixel blocks of a page's size are kept for the next bitmap: a scanned page makes two
// bitmaps of about 100 MB per call, and fresh memory of that size costs more in page faults
// than the drawing itself. A few blocks at most; small ones go straight back.
constexpr size_t kReusedBlockMinimum = size_t{1} << 20;
constexpr int kReusedBlocks = 2;
struct FreeBlock {
    BYTE* memory = nullptr;
    size_t capacity = 0;
};
FreeBlock g_freeBlocks[kReusedBlocks];
std::atomic_flag g_freeBlocksBusy = ATOMIC_FLAG_INIT;

class FreeBlocksLock {
  public:
    FreeBlocksLock() {
        while (g_freeBlocksBusy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~FreeBlocksLock() { g_freeBlocksBusy.clear(std::memory_order_release); }
};

// A zero-filled block of at least `bytes`, as the platform's new bitmaps start: a kept one not
// more than twice as large (cleared: it held an earlier image), else a new one.
BYTE* TakeBlock(size_t bytes, size_t* capacity) {
    if (bytes >= kReusedBlockMinimum) {
        FreeBlocksLock lock;
        for (FreeBlock& block : g_freeBlocks) {
            if (block.memory && block.capacity >= bytes && block.capacity / 2 <= bytes) {
                BYTE* memory = std::exchange(block.memory, nullptr);
                *capacity = block.capacity;
                std::memset(memory, 0, bytes);
                return memory;
            }
        }
    }
    *capacity = bytes;
    return static_cast<BYTE*>(std::calloc(bytes, 1));
}

void GiveBlock(BYTE* memory, size_t capacity) {
    if (memory && capacity >= kReusedBlockMinimum) {
        FreeBlocksLock lock;
        for (FreeBlock& block : g_freeBlocks) {
            if (!block.memory) {
                block.memory = memory;
                block.capacity = capacity;
                return;
            }
        }
        // All kept: replace the smallest if this one is larger.
        FreeBlock* smallest = &g_freeBlocks[0];
        for (FreeBlock& block : g_freeBlocks)
            if (block.capacity < smallest->capacity)
                smallest = &block;
        if (smallest->capacity < capacity)
            std::swap(memory, smallest->memory), std::swap(capacity, smallest->capacity);
    }
    std::free(memory);
}

// The kept blocks go when the module unloads (its static objects end), as the platform's own
// memory does: nothing is left for a leak check to find.
struct KeptBlocksRelease {
    ~KeptBlocksRelease() { ReleaseKeptBlocks(); }
} g_keptBlocksRelease;

// The 16 colours of the halftone palette, black to white in the platform's system order.
constexpr uint32_t kSixteenColours[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

}  // namespace

// Recorded for Windows: a new 4-bit bitmap has the 16-colour halftone palette, an 8-bit one
// the 256-colour halftone palette. The record gives no entry order: here the 16 colours come
// first, then the 6 x 6 x 6 colour cube (levels 0x00, 0x33, ... 0xFF), and the 24 entries
// left are black. A 1-bit bitmap gets black and white (nothing recorded; the earlier choice).
UINT DefaultPalette(int bits, uint32_t* palette) {
    if (bits == 1) {
        palette[0] = 0xFF000000u;
        palette[1] = 0xFFFFFFFFu;
        return 2;
    }
    for (int i = 0; i < 16; ++i)
        palette[i] = 0xFF000000u | kSixteenColours[i];
    if (bits == 4)
        return 16;
    UINT at = 16;
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b)
                palette[at++] = 0xFF000000u | (r * 0x33) << 16 | (g * 0x33) << 8 | b * 0x33;
    while (at < 256)
        palette[at++] = 0xFF000000u;
    return 256;
}

int BitsPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat1bppIndexed:
            return 1;
        case PixelFormat4bppIndexed:
            return 4;
        case PixelFormat8bppIndexed:
            return 8;
        case PixelFormat16bppGrayScale:
        case PixelFormat16bppRGB555:
        case PixelFormat16bppRGB565:
            return 16;
        case PixelFormat24bppRGB:
            return 24;
        case PixelFormat32bppRGB:
        case PixelFormat32bppARGB:
            return 32;
        default:
            return 0;
    }
}

bool IsIndexed(PixelFormat format) {
    return (format & PixelFormatIndexed) != 0;
}

size_t KeptBlockBytes() {
    FreeBlocksLock lock;
    size_t bytes = 0;
    for (const FreeBlock& block : g_freeBlocks)
        bytes += block.memory ? block.capacity : 0;
    return bytes;
}

void ReleaseKeptBlocks() {
    FreeBlock kept[kReusedBlocks];
    {
        FreeBlocksLock lock;
        for (int i = 0; i < kReusedBlocks; ++i)
            kept[i] = std::exchange(g_freeBlocks[i], FreeBlock());
    }
    for (const FreeBlock& block : kept)
        std::free(block.memory);
}

BitmapObject* AsBitmap(Gdiplus::GpImage* image) {
    auto* bitmap = static_cast<BitmapObject*>(static_cast<Gdiplus::GpBitmap*>(image));
    return bitmap && bitmap->magic == kBitmapMagic ? bitmap : nullptr;
}

Status NewBitmap(INT width, INT height, PixelFormat format, BitmapObject** out) {
    *out = nullptr;
    const int bits = BitsPerPixel(format);
    if (bits == 0 || width <= 0 || height <= 0)
        return Gdiplus::InvalidParameter;
    // 64-bit arithmetic: width * bits cannot overflow, and the caps below bound the rest.
    const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    if (stride > static_cast<uint64_t>(INT32_MAX))
        return Gdiplus::OutOfMemory;
    const uint64_t bytes = stride * static_cast<uint64_t>(height);
    if (bytes > kMaxBitmapBytes)
        return Gdiplus::OutOfMemory;

    auto* bitmap = new (std::nothrow) BitmapObject;
    if (!bitmap)
        return Gdiplus::OutOfMemory;
    bitmap->pixels = TakeBlock(static_cast<size_t>(bytes), &bitmap->capacity);
    if (!bitmap->pixels) {
        delete bitmap;
        return Gdiplus::OutOfMemory;
    }
    bitmap->magic = kBitmapMagic;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->format = format;
    bitmap->stride = static_cast<INT>(stride);
    bitmap->bytes = static_cast<size_t>(bytes);
    if (IsIndexed(format))
        bitmap->paletteCount = DefaultPalette(bits, bitmap->palette);
    host_faults::AccountAllocation(static_cast<std::ptrdiff_t>(bitmap->bytes + sizeof(*bitmap)));
    ++g_liveImages;
    *out = bitmap;
    return Gdiplus::Ok;
}

Status NewBitmapOver(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                     BitmapObject** out) {
    *out = nullptr;
    const int bits = BitsPerPixel(format);
    if (bits == 0 || width <= 0 || height <= 0 || !scan0)
        return Gdiplus::InvalidParameter;
    const int64_t rowBytes = (static_cast<int64_t>(width) * bits + 7) / 8;
    const int64_t step = stride < 0 ? -static_cast<int64_t>(stride) : stride;
    if (stride == 0 || stride % 4 != 0 || step < rowBytes)
        return Gdiplus::InvalidParameter;

    auto* bitmap = new (std::nothrow) BitmapObject;
    if (!bitmap)
        return Gdiplus::OutOfMemory;
    bitmap->magic = kBitmapMagic;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->format = format;
    bitmap->stride = stride;
    bitmap->pixels = scan0;
    bitmap->callerMemory = true;
    if (IsIndexed(format)) {
        bitmap->paletteCount = 1u << bits;
        const UINT last = bitmap->paletteCount - 1;
        for (UINT i = 0; i <= last; ++i) {
            const uint32_t level = i * 255 / last;
            bitmap->palette[i] = 0xFF000000u | level << 16 | level << 8 | level;
        }
    }
    host_faults::AccountAllocation(static_cast<std::ptrdiff_t>(sizeof(*bitmap)));
    ++g_liveImages;
    *out = bitmap;
    return Gdiplus::Ok;
}

void FreeBitmap(BitmapObject* bitmap) {
    if (!bitmap)
        return;
    if (bitmap->locked)
        --g_liveLocks;
    host_faults::AccountAllocation(-static_cast<std::ptrdiff_t>(bitmap->bytes + sizeof(*bitmap)));
    --g_liveImages;
    bitmap->magic = kDeadMagic;
    if (!bitmap->callerMemory)
        GiveBlock(bitmap->pixels, bitmap->capacity);
    delete bitmap;
}

}  // namespace host_gdiplus

namespace Gdiplus {
namespace DllExports {

using host_gdiplus::AsBitmap;
using host_gdiplus::BitmapObject;
using host_gdiplus::Enter;

GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format,
                                   BYTE* scan0, GpBitmap** bitmap) {
    if (Status status = Enter("GdipCreateBitmapFromScan0"); status != Ok)
        return status;
    if (!bitmap)
        return InvalidParameter;
    *bitmap = nullptr;
    BitmapObject* made = nullptr;
    // With memory, the bitmap is over it and the stride is the caller's; without, the library
    // allocates zero-filled rows and the stride is ignored.
    const Status status =
        scan0 ? host_gdiplus::NewBitmapOver(width, height, stride, format, scan0, &made)
              : host_gdiplus::NewBitmap(width, height, format, &made);
    *bitmap = made;
    return status;
}

GpStatus GdipCloneImage(GpImage* image, GpImage** clone) {
    if (Status status = Enter("GdipCloneImage"); status != Ok)
        return status;
    BitmapObject* source = AsBitmap(image);
    if (!source || !clone)
        return InvalidParameter;
    *clone = nullptr;
    if (source->locked)
        return WrongState;
    BitmapObject* copy = nullptr;
    const Status status =
        host_gdiplus::NewBitmap(source->width, source->height, source->format, &copy);
    if (status != Ok)
        return status;
    // Row by row: the source may be caller memory with a stride of its own sign and size.
    const size_t rowBytes =
        (static_cast<size_t>(source->width) * host_gdiplus::BitsPerPixel(source->format) + 7) / 8;
    for (INT y = 0; y < source->height; ++y)
        std::memcpy(host_gdiplus::RowAt(*copy, y), host_gdiplus::RowAt(*source, y), rowBytes);
    std::memcpy(copy->palette, source->palette, sizeof(copy->palette));
    copy->paletteCount = source->paletteCount;
    copy->dpiX = source->dpiX;
    copy->dpiY = source->dpiY;
    *clone = copy;
    return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
    host_gdiplus::Note("GdipDisposeImage");
    BitmapObject* bitmap = AsBitmap(image);
    if (!bitmap)
        return InvalidParameter;
    host_gdiplus::FreeBitmap(bitmap);
    return Ok;
}

GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
    if (Status status = Enter("GdipGetImagePixelFormat"); status != Ok)
        return status;
    BitmapObject* bitmap = AsBitmap(image);
    if (!bitmap || !format)
        return InvalidParameter;
    *format = bitmap->format;
    return Ok;
}

GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution) {
    if (Status status = Enter("GdipGetImageHorizontalResolution"); status != Ok)
        return status;
    BitmapObject* bitmap = AsBitmap(image);
    if (!bitmap || !resolution)
        return InvalidParameter;
    *resolution = bitmap->dpiX;
    return Ok;
}

GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
    if (Status status = Enter("GdipGetImageWidth"); status != Ok)
        return status;
    BitmapObject* bitmap = AsBitmap(image);
    if (!bitmap || !width)
        return InvalidParameter;
    *width = static_cast<UINT>(bitmap->width);
    return Ok;
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
    if (Status status = Enter("GdipGetImageHeight"); status != Ok)
        return status;
    BitmapObject* bitmap = AsBitmap(image);
    if (!bitmap || !height)
        return InvalidParameter;
    *height = static_cast<UINT>(bitmap->height);
    return Ok;
}

GpStatus GdipGetImagePaletteSize(GpImage* image, INT* size) {
    if (Status status = Enter("GdipGetImagePaletteSize"); status != Ok)
        return status;
    BitmapObject* bitmap = AsBitmap(image);
    if (!bitmap || !size)
        return InvalidParameter;
    // A bitmap without colours still answers with the size of an empty record.
    *size = bitmap->paletteCount == 0 ? static_cast<INT>(sizeof(ColorPalette))
                                      : static_cast<INT>(offsetof(ColorPalette, Entries) +
                                                         sizeof(ARGB) * bitmap->paletteCount);
    return Ok;
}

GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size) {
    if (Status status = Enter("GdipGetImagePalette"); status != Ok)
        return status;
    BitmapObject* bitmap = AsBitmap(image);
    if (!bitmap || !palette)
        return InvalidParameter;
    const size_t needed = offsetof(ColorPalette, Entries) + sizeof(ARGB) * bitmap->paletteCount;
    if (size < 0 || static_cast<size_t>(size) < needed)
        return InsufficientBuffer;
    // The platform's decoder marks a bitmap file's palette with no flags (not even grey
    // scale for a grey one); nothing here relies on them.
    palette->Flags = 0;
    palette->Count = bitmap->paletteCount;
    // Entries past the first lie beyond the declared one-entry array: copy them as bytes.
    std::memcpy(reinterpret_cast<BYTE*>(palette) + offsetof(ColorPalette, Entries), bitmap->palette,
                sizeof(ARGB) * bitmap->paletteCount);
    return Ok;
}

GpStatus GdipBitmapLockBits(GpBitmap* handle, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* data) {
    if (Status status = Enter("GdipBitmapLockBits"); status != Ok)
        return status;
    BitmapObject* bitmap = AsBitmap(handle);
    if (!bitmap || !data)
        return InvalidParameter;
    const Rect area = rect ? *rect : Rect(0, 0, bitmap->width, bitmap->height);
    if (area.X < 0 || area.Y < 0 || area.Width <= 0 || area.Height <= 0 ||
        static_cast<int64_t>(area.X) + area.Width > bitmap->width ||
        static_cast<int64_t>(area.Y) + area.Height > bitmap->height)
        return InvalidParameter;
    if ((flags & (ImageLockModeRead | ImageLockModeWrite)) == 0)
        return InvalidParameter;
    if (flags & ImageLockModeUserInputBuf)
        return NotImplemented;
    // Locking in another format would need a converted copy; the engine locks in the
    // bitmap's own format.
    if (format != bitmap->format)
        return NotImplemented;
    if (bitmap->locked)
        return WrongState;
    const int64_t bitOffset = static_cast<int64_t>(area.X) * host_gdiplus::BitsPerPixel(format);
    if (bitOffset % 8 != 0)
        return InvalidParameter;

    data->Width = static_cast<UINT>(area.Width);
    data->Height = static_cast<UINT>(area.Height);
    data->Stride = bitmap->stride;
    data->PixelFormat = format;
    data->Scan0 = host_gdiplus::RowAt(*bitmap, area.Y) + bitOffset / 8;
    data->Reserved = 0;
    bitmap->locked = true;
    ++host_gdiplus::g_liveLocks;
    return Ok;
}

GpStatus GdipBitmapUnlockBits(GpBitmap* handle, BitmapData* data) {
    host_gdiplus::Note("GdipBitmapUnlockBits");
    BitmapObject* bitmap = AsBitmap(handle);
    if (!bitmap || !data)
        return InvalidParameter;
    if (!bitmap->locked)
        return WrongState;
    bitmap->locked = false;
    --host_gdiplus::g_liveLocks;
    return Ok;
}

}  // namespace DllExports
}  // namespace Gdiplus
