// The bitmap file records (file header, info header, palette entry) with the layout that
// files on disk and in streams have: packed, little-endian, 14, 40 and 4 bytes.
#pragma once

#include "platform/com_api.h"

#ifndef _WIN32
#include "platform/host/bitmap_types.h"
#endif

static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER must be packed to 14 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER must be 40 bytes");
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD must be 4 bytes");

// bfType of every bitmap file: the letters "BM", stored low byte first.
constexpr WORD kBitmapFileType = 0x4D42;
