// The module's count of live objects and server locks. DllCanUnloadNow answers S_OK only at
// 0. Changed only with InterlockedIncrement / InterlockedDecrement, read with an interlocked
// operation.
#pragma once

#include "platform/com_api.h"

extern LONG volatile g_moduleRefCount;

// Counts one live object of the module in g_moduleRefCount, from construction to destruction.
// The module's COM objects hold one as their first member, so that the count drops only after
// everything else they hold has been given back.
class ModuleObjectCount {
  public:
    ModuleObjectCount() { InterlockedIncrement(&g_moduleRefCount); }
    ~ModuleObjectCount() { InterlockedDecrement(&g_moduleRefCount); }
    ModuleObjectCount(const ModuleObjectCount&) = delete;
    ModuleObjectCount& operator=(const ModuleObjectCount&) = delete;
};
