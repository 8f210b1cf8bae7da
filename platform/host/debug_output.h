// The host's stand-in for the kernel's debug output (Windows: OutputDebugStringW from
// windows.h).
#pragma once

#include "platform/host/com_types.h"

extern "C" {

// Writes `text` to standard error when the environment variable TAMOSCN_HOST_TRACE is set
// to anything but empty or "0"; otherwise, as on Windows without a debugger, nothing is seen.
void OutputDebugStringW(LPCWSTR text);

}  // extern "C"
