#include "engine/bitmap_file/bitmap_file_page.h"

#include "engine/adjust_bitmap_page.h"
#include "platform/bitmap_format.h"
#include "platform/little_endian.h"

PageAnswer AdjustBitmapFilePage(const BYTE* file, size_t size, IStream* destination,
                                const Adjustment& adjustment) {
    return AdjustBitmapPage(file, size, SourceForm::kBitmapFile, destination, adjustment);
}

bool LooksLikeBitmapFile(const BYTE* head, size_t size) {
    return size >= 2 && head[0] == 'B' && head[1] == 'M';
}

uint64_t DeclaredBytesFrom(uint64_t start, int32_t width, int32_t height, unsigned bits) {
    if (width <= 0 || height == 0)
        return 0;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 0;
    const uint64_t rows = bitmap_format::RowCount(height);
    // A page over the cap is refused by the engine: its buffer need hold no more than the
    // largest page's file.
    if (static_cast<uint64_t>(width) * rows > kMaxPagePixels)
        return kMaxPageFileBytes;
    const uint64_t stride = bitmap_format::RowBytes(static_cast<uint64_t>(width), bits);
    if (start > kMaxPageFileBytes || rows * stride > kMaxPageFileBytes - start)
        return kMaxPageFileBytes;
    return start + rows * stride;
}

ULONG64 DeclaredPageFileBytes(const BYTE* header) {
    using little_endian::Read16;
    using little_endian::Read32;
    if (!LooksLikeBitmapFile(header, kPageHeaderBytes))
        return 0;
    const uint64_t offBits = Read32(header + 10);
    const uint64_t infoSize = Read32(header + 14);
    if (infoSize < 40)
        return 0;
    const uint64_t start = offBits > 14 + infoSize ? offBits : 14 + infoSize;
    return DeclaredBytesFrom(start, static_cast<int32_t>(Read32(header + 18)),
                             static_cast<int32_t>(Read32(header + 22)), Read16(header + 28));
}
