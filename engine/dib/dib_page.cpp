/*
 * Tells a bare DIB from a whole bitmap file by its first bytes. Adjusting a page and working out
 * its declared size both rest on that one test, which picks the form in the first case and the
 * size rule in the second.
 */
#include "engine/dib/dib_page.h"

#include "engine/bitmap_file/bitmap_file_page.h"
#include "engine/source_checks.h"
#include "platform/bitmap_file.h"
#include "platform/bitmap_format.h"
#include "platform/little_endian.h"

PageAnswer AdjustDibPage(const BYTE* page, size_t size, IStream* destination,
                         const Adjustment& adjustment) {
    const SourceForm form =
        BeginsWithFileHeader(page, size) ? SourceForm::kBitmapFile : SourceForm::kDib;
    return AdjustBitmapPage(page, size, form, destination, adjustment);
}

bool BeginsWithFileHeader(const BYTE* bytes, size_t count) {
    // Needs 18 bytes, 14 of file header and 4 of info header size, before the read at 14.
    if (count < bitmap_format::kFileHeaderBytes + sizeof(DWORD) ||
        !LooksLikeBitmapFile(bytes, count))
        return false;
    const uint32_t infoSize = little_endian::Read32(bytes + bitmap_format::kFileHeaderBytes);
    return infoSize >= kLeastInfoHeaderBytes && infoSize <= kMostInfoHeaderBytes;
}

ULONG64 DeclaredMemoryBitmapBytes(const BYTE* header) {
    // No length is passed, so the caller must supply at least kPageHeaderBytes readable bytes.
    if (BeginsWithFileHeader(header, kPageHeaderBytes))
        return DeclaredPageFileBytes(header);
    const BITMAPINFOHEADER info = bitmap_format::ReadInfoHeader(header);
    if (info.biSize < kLeastInfoHeaderBytes || info.biSize > kMostInfoHeaderBytes)
        return 0;
    return DeclaredBytesFrom(DibPixelOffset(info), info.biWidth, info.biHeight, info.biBitCount);
}
