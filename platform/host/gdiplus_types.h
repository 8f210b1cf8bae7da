// Host declarations of the GDI+ records, enumerations and handle types that the engine uses,
// with the names, widths and values that the graphics library publishes. The functions that
// take them are in gdiplus_flat.h, the wrapper classes in gdiplus_classes.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host/com_types.h"

using ULONG_PTR = uintptr_t;
using UINT32 = uint32_t;

// Pixel formats: index | (bits << 8) | flags. Macros, as the library's own header has them.
#define PixelFormatIndexed ((INT)0x00010000)
#define PixelFormatGDI ((INT)0x00020000)
#define PixelFormatAlpha ((INT)0x00040000)
#define PixelFormatPAlpha ((INT)0x00080000)
#define PixelFormatExtended ((INT)0x00100000)
#define PixelFormatCanonical ((INT)0x00200000)
#define PixelFormatUndefined ((INT)0)
#define PixelFormatDontCare ((INT)0)
#define PixelFormat1bppIndexed ((INT)(1 | (1 << 8) | PixelFormatIndexed | PixelFormatGDI))
#define PixelFormat4bppIndexed ((INT)(2 | (4 << 8) | PixelFormatIndexed | PixelFormatGDI))
#define PixelFormat8bppIndexed ((INT)(3 | (8 << 8) | PixelFormatIndexed | PixelFormatGDI))
#define PixelFormat16bppGrayScale ((INT)(4 | (16 << 8) | PixelFormatExtended))
#define PixelFormat16bppRGB555 ((INT)(5 | (16 << 8) | PixelFormatGDI))
#define PixelFormat16bppRGB565 ((INT)(6 | (16 << 8) | PixelFormatGDI))
#define PixelFormat24bppRGB ((INT)(8 | (24 << 8) | PixelFormatGDI))
#define PixelFormat32bppRGB ((INT)(9 | (32 << 8) | PixelFormatGDI))
#define PixelFormat32bppARGB \
    ((INT)(10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical))

namespace Gdiplus {

using REAL = float;
using PixelFormat = INT;
using ARGB = DWORD;

// A fixed underlying type, so that any 32-bit value a caller casts in stays defined.
enum Status : int {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
    ProfileNotFound = 21
};
using GpStatus = Status;

enum ImageLockMode {
    ImageLockModeRead = 0x0001,
    ImageLockModeWrite = 0x0002,
    ImageLockModeUserInputBuf = 0x0004
};

enum ColorAdjustType {
    ColorAdjustTypeDefault = 0,
    ColorAdjustTypeBitmap = 1,
    ColorAdjustTypeBrush = 2,
    ColorAdjustTypePen = 3,
    ColorAdjustTypeText = 4,
    ColorAdjustTypeCount = 5,
    ColorAdjustTypeAny = 6
};

enum ColorMatrixFlags {
    ColorMatrixFlagsDefault = 0,
    ColorMatrixFlagsSkipGrays = 1,
    ColorMatrixFlagsAltGray = 2
};

enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
using GpMatrixOrder = MatrixOrder;

enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6
};
using GpUnit = Unit;

enum DebugEventLevel { DebugEventLevelFatal = 0, DebugEventLevelWarning = 1 };
using DebugEventProc = void (*)(DebugEventLevel level, char* message);
using ImageAbort = BOOL (*)(void* data);
using DrawImageAbort = ImageAbort;

struct ColorMatrix {
    REAL m[5][5];
};

class Rect {
  public:
    Rect() : X(0), Y(0), Width(0), Height(0) {}
    Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
    INT X;
    INT Y;
    INT Width;
    INT Height;
};
using GpRect = Rect;

struct BitmapData {
    UINT Width;
    UINT Height;
    INT Stride;
    INT PixelFormat;  // a PixelFormat value
    void* Scan0;
    UINT_PTR Reserved;
};

enum PaletteFlags {
    PaletteFlagsHasAlpha = 0x0001,
    PaletteFlagsGrayScale = 0x0002,
    PaletteFlagsHalftone = 0x0004
};

// A palette as the library hands it out: Count ARGB entries follow the two counts (the
// record is allocated at the size GdipGetImagePaletteSize gives).
struct ColorPalette {
    UINT Flags;
    UINT Count;
    ARGB Entries[1];
};

struct GdiplusStartupInput {
    UINT32 GdiplusVersion;
    DebugEventProc DebugEventCallback;
    BOOL SuppressBackgroundThread;
    BOOL SuppressExternalCodecs;

    GdiplusStartupInput(DebugEventProc debugEventCallback = nullptr,
                        BOOL suppressBackgroundThread = FALSE, BOOL suppressExternalCodecs = FALSE)
        : GdiplusVersion(1),
          DebugEventCallback(debugEventCallback),
          SuppressBackgroundThread(suppressBackgroundThread),
          SuppressExternalCodecs(suppressExternalCodecs) {}
};

using NotificationHookProc = Status (*)(ULONG_PTR* token);
using NotificationUnhookProc = void (*)(ULONG_PTR token);

struct GdiplusStartupOutput {
    NotificationHookProc NotificationHook = nullptr;
    NotificationUnhookProc NotificationUnhook = nullptr;
};

// Opaque handles: the stand-in's objects derive from these.
class GpImage {};
class GpBitmap : public GpImage {};
class GpGraphics {};
class GpImageAttributes {};

}  // namespace Gdiplus
