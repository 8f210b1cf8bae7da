#include "engine/bitmap_file_header.h"

#include <cstring>

HRESULT BeginBitmapFile(DestinationWriter& out, const bitmap_format::FileSize& size,
                        DWORD pixelOffset, const BITMAPINFOHEADER& info) {
    HRESULT hr = out.Begin(size.fileBytes);
    if (FAILED(hr))
        return hr;
    BITMAPFILEHEADER file;
    std::memset(&file, 0, sizeof(file));
    file.bfType = kBitmapFileType;
    file.bfSize = size.fileBytes;
    file.bfOffBits = pixelOffset;
    hr = out.Put(&file, sizeof(file));
    if (FAILED(hr))
        return hr;
    return out.Put(&info, sizeof(info));
}
