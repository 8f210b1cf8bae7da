// Host wrapper classes with the shape of the library's own: GdiplusBase takes its memory from
// GdipAlloc and gives it back with GdipFree; Image holds the native image and the Status of
// its last failing call; Bitmap adds the constructors and the pixel lock the engine uses.
//
// Image's virtual operations, in slot order: the deleting destructor (disposes of the native
// image, then GdipFree through GdiplusBase), then Clone.
#pragma once

#include <new>

#include "platform/host/gdiplus_flat.h"

namespace Gdiplus {

class GdiplusBase {
  public:
    // Not noexcept, as in the library: a null block must be tested before constructing on it.
    static void* operator new(size_t size) { return DllExports::GdipAlloc(size); }
    static void* operator new[](size_t size) { return DllExports::GdipAlloc(size); }
    static void operator delete(void* block) { DllExports::GdipFree(block); }
    static void operator delete[](void* block) { DllExports::GdipFree(block); }
};

class Image : public GdiplusBase {
  public:
    virtual ~Image() { DllExports::GdipDisposeImage(nativeImage); }

    // A copy of the image in a new wrapper, or null (the Status is recorded).
    virtual Image* Clone() {
        GpImage* copy = nullptr;
        if (SetStatus(DllExports::GdipCloneImage(nativeImage, &copy)) != Ok)
            return nullptr;
        void* block = GdiplusBase::operator new(sizeof(Image));
        if (!block) {
            DllExports::GdipDisposeImage(copy);
            lastResult = OutOfMemory;
            return nullptr;
        }
        return ::new (block) Image(copy, Ok);
    }

    // The Status of the last failing call, which is reset to Ok.
    Status GetLastStatus() const {
        const Status status = lastResult;
        lastResult = Ok;
        return status;
    }

    PixelFormat GetPixelFormat() {
        PixelFormat format = PixelFormatUndefined;
        SetStatus(DllExports::GdipGetImagePixelFormat(nativeImage, &format));
        return format;
    }
    REAL GetHorizontalResolution() {
        REAL resolution = 0.0f;
        SetStatus(DllExports::GdipGetImageHorizontalResolution(nativeImage, &resolution));
        return resolution;
    }
    UINT GetWidth() {
        UINT width = 0;
        SetStatus(DllExports::GdipGetImageWidth(nativeImage, &width));
        return width;
    }
    UINT GetHeight() {
        UINT height = 0;
        SetStatus(DllExports::GdipGetImageHeight(nativeImage, &height));
        return height;
    }

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

  protected:
    Image(GpImage* image, Status status) : nativeImage(image), lastResult(status) {}
    Status SetStatus(Status status) const {
        if (status != Ok)
            lastResult = status;
        return status;
    }

    GpImage* nativeImage;
    mutable Status lastResult;
};

class Bitmap : public Image {
  public:
    // Decodes a whole bitmap file; useEmbeddedColorManagement selects the ICM entry.
    Bitmap(IStream* stream, BOOL useEmbeddedColorManagement = FALSE) : Image(nullptr, Ok) {
        GpBitmap* bitmap = nullptr;
        lastResult = useEmbeddedColorManagement
                         ? DllExports::GdipCreateBitmapFromStreamICM(stream, &bitmap)
                         : DllExports::GdipCreateBitmapFromStream(stream, &bitmap);
        nativeImage = bitmap;
    }
    // A new zero-filled bitmap whose pixel memory the library allocates.
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB) : Image(nullptr, Ok) {
        GpBitmap* bitmap = nullptr;
        lastResult =
            DllExports::GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &bitmap);
        nativeImage = bitmap;
    }

    // A bitmap over the caller's pixels: `scan0` is the top row, `stride` the step from one
    // row to the next (negative for a bottom-up buffer). The memory stays the caller's and
    // must outlive the bitmap.
    Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0)
        : Image(nullptr, Ok) {
        GpBitmap* bitmap = nullptr;
        lastResult =
            DllExports::GdipCreateBitmapFromScan0(width, height, stride, format, scan0, &bitmap);
        nativeImage = bitmap;
    }

    Status LockBits(const Rect* rect, UINT flags, PixelFormat format,
                    BitmapData* lockedBitmapData) {
        return SetStatus(DllExports::GdipBitmapLockBits(static_cast<GpBitmap*>(nativeImage), rect,
                                                        flags, format, lockedBitmapData));
    }
    Status UnlockBits(BitmapData* lockedBitmapData) {
        return SetStatus(DllExports::GdipBitmapUnlockBits(static_cast<GpBitmap*>(nativeImage),
                                                          lockedBitmapData));
    }

  protected:
    Bitmap(GpBitmap* bitmap, Status status) : Image(bitmap, status) {}
};

}  // namespace Gdiplus
