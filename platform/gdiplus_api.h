// The GDI+ surface that the engine is built against: flat functions in Gdiplus::DllExports,
// the records and enumerations, and the wrapper classes GdiplusBase, Image and Bitmap.
//
// On Windows this is the SDK's <gdiplus.h>. On the host it is our own declarations
// (platform/host/gdiplus_*.h), answered by the stand-in in platform/host/gdiplus_*.cpp.
#pragma once

#include "platform/com_api.h"

#ifdef _WIN32
#include <algorithm>
// The SDK's header expects min and max, which NOMINMAX takes away.
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>
#else
#include "platform/host/gdiplus_classes.h"
#include "platform/host/gdiplus_flat.h"
#include "platform/host/gdiplus_types.h"
#endif

// The native image behind a wrapper. The flat calls need it, but the SDKs keep it to the
// wrapper (private in some, protected in others) and offer no accessor. Access checks do not
// apply to the arguments of an explicit instantiation, so one names the member. Everything
// here is in an unnamed namespace: each translation unit has its own tag, so the explicit
// instantiation is made once per tag, as the language requires.
namespace {
namespace gdiplus_native {

struct NativeImageMember {
    using type = Gdiplus::GpImage* Gdiplus::Image::*;
    friend type MemberPointer(NativeImageMember);
};
template <class Tag, typename Tag::type member>
struct ExposeMember {
    friend typename Tag::type MemberPointer(Tag) { return member; }
};
template struct ExposeMember<NativeImageMember, &Gdiplus::Image::nativeImage>;

}  // namespace gdiplus_native

inline Gdiplus::GpImage* NativeImage(Gdiplus::Image* image) {
    return image->*MemberPointer(gdiplus_native::NativeImageMember{});
}
inline Gdiplus::GpBitmap* NativeBitmap(Gdiplus::Bitmap* bitmap) {
    return static_cast<Gdiplus::GpBitmap*>(NativeImage(bitmap));
}

}  // namespace
