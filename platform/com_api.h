// The COM, OLE and kernel surface that the engine, filter and server are built against.
//
// On Windows these are the SDK's own headers. On the host they are our own declarations
// (platform/host/com_types.h) answered by the stand-ins in platform/host/. Code outside
// platform/ includes this header and never a Windows or host header directly.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <objbase.h>
#include <objidl.h>
#include <oleauto.h>
#include <propidl.h>
#include <windows.h>
#else
#include "platform/host/com_types.h"
#endif

// Not every SDK names these; the values are the published ones.
#ifndef DISP_E_TYPEMISMATCH
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#endif
#ifndef ERROR_INVALID_PIXEL_FORMAT
#define ERROR_INVALID_PIXEL_FORMAT 2000L
#endif
#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223L
#endif
#ifndef ERROR_UNSUPPORTED_TYPE
#define ERROR_UNSUPPORTED_TYPE 1630L
#endif
