/*
 * Rewinds the page, reads its first 18 bytes and lets BeginsWithFileHeader choose between file and
 * DIB.
 */
#include "filter/memory_bitmap_form.h"

#include "filter/page_buffer_rule.h"
#include "platform/bitmap_file.h"
#include "platform/stream_size.h"

SourceForm MemoryBitmapForm(IStream* page) {
    // The file header and the info header's size field after it.
    BYTE first[sizeof(BITMAPFILEHEADER) + sizeof(DWORD)] = {};
    ULONG read = 0;
    if (!page || FAILED(SeekTo(page, 0)) || FAILED(page->Read(first, sizeof(first), &read)))
        return SourceForm::kDib;
    // A page of fewer than 18 bytes fails that function's count test and stays a DIB.
    return BeginsWithFileHeader(first, read < sizeof(first) ? read : sizeof(first))
               ? SourceForm::kBitmapFile
               : SourceForm::kDib;
}
