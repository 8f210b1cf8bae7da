// Host declarations of the GDI+ flat functions that the engine calls, with the library's
// names and parameter types (answered by platform/host/gdiplus_*.cpp).
//
// Every function but GdipAlloc, GdipFree, GdiplusShutdown and the ones that release an
// object (dispose, delete, unlock) asks the host seam first: a test can make the k-th such
// call fail with a chosen Status (host_faults::Kind::GdiplusCall), and GdipAlloc return null
// (Kind::GdipAlloc). Releasing calls never fail, so that an injected failure cannot leak.
#pragma once

#include "platform/host/gdiplus_types.h"

namespace Gdiplus {

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

namespace DllExports {

void* GdipAlloc(size_t size);
void GdipFree(void* block);

// Images and bitmaps
GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format,
                                   BYTE* scan0, GpBitmap** bitmap);
GpStatus GdipCloneImage(GpImage* image, GpImage** clone);
GpStatus GdipDisposeImage(GpImage* image);
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
// The palette a bitmap holds: an indexed bitmap's, and the file's for a 32-bit bitmap decoded
// from a 2-bit or run-length file (as the platform's decoder keeps it); none (Count 0) for
// the rest. GdipGetImagePalette refuses a `size` below the palette's with InsufficientBuffer.
GpStatus GdipGetImagePaletteSize(GpImage* image, INT* size);
GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size);
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* lockedBitmapData);
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedBitmapData);

// Graphics
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, GpMatrixOrder order);
GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty,
                                INT dstwidth, INT dstheight, INT srcx, INT srcy, INT srcwidth,
                                INT srcheight, GpUnit srcUnit,
                                const GpImageAttributes* imageAttributes, DrawImageAbort callback,
                                void* callbackData);

// Image attributes
GpStatus GdipCreateImageAttributes(GpImageAttributes** imageAttributes);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* imageAttributes);
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* imageAttributes, ColorAdjustType type,
                                           BOOL enableFlag, const ColorMatrix* colorMatrix,
                                           const ColorMatrix* grayMatrix, ColorMatrixFlags flags);

}  // namespace DllExports
}  // namespace Gdiplus
