// RAII holders for the GDI+ objects the colour-matrix path makes: the start-up token, the
// bitmap wrapper, the graphics context, the image attributes and a bitmap's pixel lock. Each
// releases what it holds when it goes, so every path out of a function cleans up in full; the order
// of release is the reverse of the holders' declaration. And the one translation of a GDI+ Status
// into the engine's HRESULTs.
#pragma once

#include <new>
#include <utility>

#include "platform/gdiplus_api.h"
#include "platform/unique_any.h"

// Ok gives S_OK, every other Status a failure. Win32Error carries the thread's last error
// code; a last error of 0 would read as success, so it gives E_FAIL instead. Values outside
// the enumeration (negative ones too) give E_FAIL.
inline HRESULT GdiplusStatusToHresult(Gdiplus::Status status) {
    // Unsigned, so that a negative value falls to the default.
    switch (static_cast<unsigned>(status)) {
        case Gdiplus::Ok:
            return S_OK;
        case Gdiplus::GenericError:
            return E_FAIL;
        case Gdiplus::InvalidParameter:
            return E_INVALIDARG;
        case Gdiplus::OutOfMemory:
            return E_OUTOFMEMORY;
        case Gdiplus::ObjectBusy:
            return E_PENDING;
        case Gdiplus::InsufficientBuffer:
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        case Gdiplus::NotImplemented:
            return E_NOTIMPL;
        case Gdiplus::Win32Error: {
            const DWORD lastError = GetLastError();
            // The call failed whatever the thread's last error says.
            if (lastError == 0)
                return E_FAIL;
            return HRESULT_FROM_WIN32(lastError);
        }
        case Gdiplus::WrongState:
            return E_FAIL;
        case Gdiplus::Aborted:
            return E_ABORT;
        case Gdiplus::FileNotFound:
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        case Gdiplus::ValueOverflow:
            return E_FAIL;
        case Gdiplus::AccessDenied:
            return E_ACCESSDENIED;
        case Gdiplus::UnknownImageFormat:
            return E_FAIL;  // a verdict only from the decode, which the engine names itself
        default:
            return E_FAIL;
    }
}

// Holds GDI+ started; shuts it down at the end when the start-up gave a token.
class GdiplusSession {
  public:
    GdiplusSession() = default;
    ~GdiplusSession() {
        if (token_ != 0)
            Gdiplus::GdiplusShutdown(token_);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

    // Version 1, no debug callback, the library's own background thread and codecs.
    HRESULT Start() {
        Gdiplus::GdiplusStartupInput input;
        input.GdiplusVersion = 1;
        input.DebugEventCallback = nullptr;
        input.SuppressBackgroundThread = FALSE;
        input.SuppressExternalCodecs = FALSE;
        return GdiplusStatusToHresult(Gdiplus::GdiplusStartup(&token_, &input, nullptr));
    }

  private:
    ULONG_PTR token_ = 0;
};

// Owns one bitmap wrapper, whose memory comes from GdipAlloc and which goes through its
// virtual deleting destructor (GdipDisposeImage, then GdipFree).
class BitmapHolder {
  public:
    BitmapHolder() = default;
    ~BitmapHolder() { reset(); }
    BitmapHolder(const BitmapHolder&) = delete;
    BitmapHolder& operator=(const BitmapHolder&) = delete;

    // Allocates a wrapper and constructs it with `args` (a bitmap constructor's arguments).
    // E_OUTOFMEMORY when GdipAlloc gives nothing; else the creation's mapped Status, read
    // back from the wrapper (which resets its record to Ok).
    template <class... Args>
    HRESULT Create(Args&&... args) {
        reset();
        // The wrapper's operator new may return null, and a new-expression would construct
        // on it: take the block first, test it, then construct in place.
        void* block = Gdiplus::GdiplusBase::operator new(sizeof(Gdiplus::Bitmap));
        if (!block)
            return E_OUTOFMEMORY;
        bitmap_ = ::new (block) Gdiplus::Bitmap(std::forward<Args>(args)...);
        return GdiplusStatusToHresult(bitmap_->GetLastStatus());
    }

    Gdiplus::Bitmap* get() const { return bitmap_; }
    Gdiplus::Bitmap* operator->() const { return bitmap_; }
    explicit operator bool() const { return bitmap_ != nullptr; }

    void reset() {
        if (Gdiplus::Bitmap* bitmap = std::exchange(bitmap_, nullptr))
            delete bitmap;
    }

  private:
    Gdiplus::Bitmap* bitmap_ = nullptr;
};

// Owns a graphics context (GdipDeleteGraphics) and an image-attributes object
// (GdipDisposeImageAttributes); put() gives the out-parameter of their creation.
struct GdiplusGraphicsKind {
    static void Close(Gdiplus::GpGraphics* graphics) {
        Gdiplus::DllExports::GdipDeleteGraphics(graphics);
    }
};
using GraphicsHolder = UniqueAny<Gdiplus::GpGraphics*, GdiplusGraphicsKind>;

struct GdiplusImageAttributesKind {
    static void Close(Gdiplus::GpImageAttributes* attributes) {
        Gdiplus::DllExports::GdipDisposeImageAttributes(attributes);
    }
};
using ImageAttributesHolder = UniqueAny<Gdiplus::GpImageAttributes*, GdiplusImageAttributesKind>;

// Holds a bitmap's pixels locked (GdipBitmapLockBits) and unlocks them when it goes.
class BitmapLock {
  public:
    BitmapLock() = default;
    ~BitmapLock() { reset(); }
    BitmapLock(const BitmapLock&) = delete;
    BitmapLock& operator=(const BitmapLock&) = delete;

    // Locks `area` of `bitmap` in `format`; the lock's mapped Status. Holds the lock only
    // when that is a success (a Win32Error without a last error maps to a failure too).
    HRESULT Lock(Gdiplus::Bitmap* bitmap, const Gdiplus::Rect& area, UINT flags,
                 Gdiplus::PixelFormat format) {
        reset();
        data_ = Gdiplus::BitmapData{};
        const HRESULT hr = GdiplusStatusToHresult(bitmap->LockBits(&area, flags, format, &data_));
        if (SUCCEEDED(hr))
            bitmap_ = bitmap;
        return hr;
    }

    // The locked pixels: Width, Height, Stride, PixelFormat and Scan0 (row 0 the top row).
    const Gdiplus::BitmapData& data() const { return data_; }
    explicit operator bool() const { return bitmap_ != nullptr; }

    void reset() {
        if (Gdiplus::Bitmap* bitmap = std::exchange(bitmap_, nullptr))
            bitmap->UnlockBits(&data_);
    }

  private:
    Gdiplus::Bitmap* bitmap_ = nullptr;
    Gdiplus::BitmapData data_{};
};
