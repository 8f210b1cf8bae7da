// The one translation of a GDI+ Status into the engine's HRESULTs.
#pragma once

#include "platform/gdiplus_api.h"

// Ok gives S_OK, every other Status a failure. Win32Error carries the thread's last error
// code; a last error of 0 would read as success, so it gives E_FAIL instead. Values outside
// the enumeration (negative ones too) give E_FAIL.
HRESULT GdiplusStatusToHresult(Gdiplus::Status status);
