// The filter stream's buffer rule (see page_buffer_rule.h).
#include "filter/page_buffer_rule.h"

#include <cstring>

#include "engine/source_view.h"
#include "platform/bitmap_format.h"
#include "platform/little_endian.h"

namespace {

using little_endian::Read16;
using little_endian::Read32;

// The bytes of a page whose pixels start at `start`: its rows at their padded stride after it,
// at most kMaxPageFileBytes; 0 for no width or height or an unknown bit count.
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

}  // namespace

uint64_t DeclaredPageFileBytes(const uint8_t* header) {
    if (header[0] != 'B' || header[1] != 'M')
        return 0;
    const uint64_t offBits = Read32(header + 10);
    const uint64_t infoSize = Read32(header + 14);
    if (infoSize < 40)
        return 0;
    const uint64_t start = offBits > 14 + infoSize ? offBits : 14 + infoSize;
    return DeclaredBytesFrom(start, static_cast<int32_t>(Read32(header + 18)),
                             static_cast<int32_t>(Read32(header + 22)), Read16(header + 28));
}

bool BeginsWithFileHeader(const uint8_t* bytes, size_t count) {
    if (count < sizeof(BITMAPFILEHEADER) + sizeof(DWORD) || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const uint32_t infoSize = Read32(bytes + sizeof(BITMAPFILEHEADER));
    return infoSize >= kLeastInfoHeaderBytes && infoSize <= kMostInfoHeaderBytes;
}

uint64_t DeclaredMemoryBitmapBytes(const uint8_t* header) {
    if (BeginsWithFileHeader(header, kPageHeaderBytes))
        return DeclaredPageFileBytes(header);
    BITMAPINFOHEADER info;
    std::memcpy(&info, header, sizeof(info));
    if (info.biSize < kLeastInfoHeaderBytes || info.biSize > kMostInfoHeaderBytes)
        return 0;
    return DeclaredBytesFrom(DibPixelOffset(info), info.biWidth, info.biHeight, info.biBitCount);
}

const FileBufferRule kPageBufferRule = {kPageHeaderBytes, DeclaredPageFileBytes, kMaxPageFileBytes};
const FileBufferRule kMemoryBitmapBufferRule = {kPageHeaderBytes, DeclaredMemoryBitmapBytes,
                                                kMaxPageFileBytes};
