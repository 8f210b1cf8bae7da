// Which transfer formats (an item's WIA_IPA_FORMAT) the filter leaves alone.
#pragma once

#include "platform/wia_api.h"

// True for the published formats whose data is not a bitmap file: JPEG, TIFF, PNG, GIF, EXIF,
// JPEG 2000, the metafiles, icons, PICT, Photo CD, FlashPix, CIFF and raw RGB pixels. Their
// bytes reach the application as the driver wrote them, since the filter adjusts bitmap files
// only. False for the bitmap formats (BMP, MEMORYBMP), for an all-zero format (one that could
// not be read) and for any format not published: those are filtered, and bytes that are no
// bitmap file are refused by the engine.
bool IsNonBitmapFormat(const GUID& format);
