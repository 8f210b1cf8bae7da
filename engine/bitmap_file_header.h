// What every writer of the engine puts first in a bitmap file.
#pragma once

#include "engine/destination_writer.h"
#include "platform/bitmap_file.h"
#include "platform/bitmap_format.h"

// Begins `out` for a file of `size.fileBytes` (DestinationWriter::Begin) and puts the file
// header, its pixels at `pixelOffset`, and `info`. What follows (masks, palette, rows) is the
// caller's. S_OK or the first failure's HRESULT.
HRESULT BeginBitmapFile(DestinationWriter& out, const bitmap_format::FileSize& size,
                        DWORD pixelOffset, const BITMAPINFOHEADER& info);
