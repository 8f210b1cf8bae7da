/*
 * Begins the writer with the whole file's size, then puts the two headers in file order, stopping
 * at the first failure.
 */
#include "engine/bitmap_file_header.h"

HRESULT BeginBitmapFile(DestinationWriter& out, const bitmap_format::FileSize& size,
                        DWORD pixelOffset, const BITMAPINFOHEADER& info) {
    HRESULT hr = out.Begin(size.fileBytes);
    if (FAILED(hr))
        return hr;
    BYTE file[sizeof(BITMAPFILEHEADER)];
    bitmap_format::StoreFileHeader(bitmap_format::FileHeaderFor(size.fileBytes, pixelOffset), file);
    hr = out.Put(file, sizeof(file));
    if (FAILED(hr))
        return hr;
    // Lands at offset 14, right after the file header; sizeof sends the 40-byte struct alone,
    // whatever its biSize says.
    return out.Put(&info, sizeof(info));
}
