// Host GDI+ stand-in: the palette a bitmap holds. Indexed bitmaps hold one (the file's own
// colours when decoded, a grey ramp when new); so do 32-bit bitmaps that the decoder made from
// a 2-bit or run-length file, which keep the file's colours as the platform's decoder does.
// Other bitmaps answer an empty palette. The size is that of the header and Count entries, and
// never less than the record itself (12 bytes), as the platform answers.
#include <cstddef>
#include <cstring>

#include "platform/host/gdiplus_flat.h"
#include "platform/host/gdiplus_objects.h"

namespace {

INT PaletteBytes(UINT count) {
    const UINT entries = count == 0 ? 1 : count;
    return static_cast<INT>(offsetof(Gdiplus::ColorPalette, Entries) +
                            entries * sizeof(Gdiplus::ARGB));
}

}  // namespace

namespace Gdiplus {
namespace DllExports {

GpStatus GdipGetImagePaletteSize(GpImage* image, INT* size) {
    if (Status status = host_gdiplus::Enter("GdipGetImagePaletteSize"); status != Ok)
        return status;
    const host_gdiplus::BitmapObject* bitmap = host_gdiplus::AsBitmap(image);
    if (!bitmap || !size)
        return InvalidParameter;
    *size = PaletteBytes(bitmap->paletteCount);
    return Ok;
}

GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size) {
    if (Status status = host_gdiplus::Enter("GdipGetImagePalette"); status != Ok)
        return status;
    const host_gdiplus::BitmapObject* bitmap = host_gdiplus::AsBitmap(image);
    if (!bitmap || !palette)
        return InvalidParameter;
    // A block smaller than the palette is refused, not filled in part.
    if (size < PaletteBytes(bitmap->paletteCount))
        return InvalidParameter;
    palette->Flags = 0;
    palette->Count = bitmap->paletteCount;
    // Through bytes: the entries reach past the one the record declares.
    std::memcpy(reinterpret_cast<BYTE*>(palette) + offsetof(ColorPalette, Entries),
                bitmap->palette, bitmap->paletteCount * sizeof(ARGB));
    return Ok;
}

}  // namespace DllExports
}  // namespace Gdiplus
