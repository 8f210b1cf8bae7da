// What a long run watches of its own process: live memory and the handles it holds.
//   Windows: private bytes (GetProcessMemoryInfo), kernel handles (GetProcessHandleCount),
//            GDI objects (GetGuiResources).
//   Host:    the live bytes of the heap stand-in's accounting (heap, task memory, memory
//            streams, GDI+ bitmaps), open file descriptors, live GDI+ stand-in objects.
#pragma once

#include <cstdint>

namespace load {

struct ProcessCounters {
    int64_t liveBytes = -1;      // -1 when the platform cannot tell
    int64_t residentBytes = -1;  // working set / resident set
    int64_t handles = -1;
    int64_t gdiObjects = -1;
};

ProcessCounters ReadProcessCounters();

// The names of the fields as this build measures them, for a report's header.
const char* LiveBytesName();
const char* HandlesName();
const char* GdiObjectsName();

}  // namespace load
