// The module's count of live objects and server locks. DllCanUnloadNow answers S_OK only at
// 0. Changed only with InterlockedIncrement / InterlockedDecrement, read with an interlocked
// operation.
#pragma once

#include "platform/com_api.h"

extern LONG volatile g_moduleRefCount;
