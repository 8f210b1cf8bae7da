// Host GDI+ stand-in: image attributes holding a colour matrix.
#include <new>

#include "platform/host/gdiplus_flat.h"
#include "platform/host/gdiplus_objects.h"

namespace host_gdiplus {
namespace {
constexpr uint32_t kAttributesMagic = 0x41545452;  // "RTTA"
}

// Null and a tag mismatch both give null, which the callers turn into InvalidParameter. The tag is
// read from the object itself, so a non-null handle must point to readable memory.
const AttributesObject* AsAttributes(const Gdiplus::GpImageAttributes* attributes) {
    auto* object = static_cast<const AttributesObject*>(attributes);
    return object && object->magic == kAttributesMagic ? object : nullptr;
}

}  // namespace host_gdiplus

namespace Gdiplus {
namespace DllExports {

using host_gdiplus::AttributesObject;

GpStatus GdipCreateImageAttributes(GpImageAttributes** imageAttributes) {
    if (Status status = host_gdiplus::Enter("GdipCreateImageAttributes"); status != Ok)
        return status;
    if (!imageAttributes)
        return InvalidParameter;
    *imageAttributes = nullptr;
    // The nothrow form turns a failed allocation into a Status; the caller's pointer is already
    // null by then.
    auto* object = new (std::nothrow) AttributesObject;
    if (!object)
        return OutOfMemory;
    // Must equal kAttributesMagic, or AsAttributes would reject every object made here.
    object->magic = 0x41545452;
    ++host_gdiplus::g_liveAttributes;
    *imageAttributes = object;
    return Ok;
}

GpStatus GdipDisposeImageAttributes(GpImageAttributes* imageAttributes) {
    // No status is taken from Note, so disposal cannot end early here as the calls that begin with
    // Enter can.
    host_gdiplus::Note("GdipDisposeImageAttributes");
    auto* object = const_cast<AttributesObject*>(host_gdiplus::AsAttributes(imageAttributes));
    if (!object)
        return InvalidParameter;
    object->magic = 0;
    --host_gdiplus::g_liveAttributes;
    delete object;
    return Ok;
}

GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* imageAttributes, ColorAdjustType type,
                                           BOOL enableFlag, const ColorMatrix* colorMatrix,
                                           const ColorMatrix* grayMatrix, ColorMatrixFlags flags) {
    if (Status status = host_gdiplus::Enter("GdipSetImageAttributesColorMatrix"); status != Ok)
        return status;
    auto* object = const_cast<AttributesObject*>(host_gdiplus::AsAttributes(imageAttributes));
    if (!object)
        return InvalidParameter;
    // Both accepted types write the same single matrix, so the latest call replaces the earlier
    // one whichever type it names.
    if (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap)
        return NotImplemented;
    // Handled before the matrix and flags checks, so disabling works with a null colorMatrix. The
    // old values stay in place; hasMatrix alone records that they are off.
    if (!enableFlag) {
        object->hasMatrix = false;
        return Ok;
    }
    if (!colorMatrix)
        return InvalidParameter;
    // Grey handling beyond the default is not needed by anything this stand-in serves.
    if (flags != ColorMatrixFlagsDefault)
        return NotImplemented;
    (void)grayMatrix;
    // Copied by value, so the caller's matrix need not outlive this call.
    object->matrix = *colorMatrix;
    object->hasMatrix = true;
    return Ok;
}

}  // namespace DllExports
}  // namespace Gdiplus
