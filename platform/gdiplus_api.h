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
