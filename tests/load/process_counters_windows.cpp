#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "tests/load/process_counters.h"

namespace load {

ProcessCounters ReadProcessCounters() {
    ProcessCounters counters;
    HANDLE self = GetCurrentProcess();
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                             sizeof memory)) {
        counters.liveBytes = static_cast<int64_t>(memory.PrivateUsage);
        counters.residentBytes = static_cast<int64_t>(memory.WorkingSetSize);
    }
    DWORD handles = 0;
    if (GetProcessHandleCount(self, &handles))
        counters.handles = handles;
    counters.gdiObjects = GetGuiResources(self, GR_GDIOBJECTS);
    return counters;
}

const char* LiveBytesName() {
    return "private bytes";
}
const char* HandlesName() {
    return "handles";
}
const char* GdiObjectsName() {
    return "GDI objects";
}

}  // namespace load
