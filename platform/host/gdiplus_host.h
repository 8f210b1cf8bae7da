// What the host GDI+ stand-in shows to tests: the objects alive now and a log of the flat
// calls made. Host-only; the engine never includes it.
#pragma once

#include <string>
#include <vector>

namespace host_gdiplus {

struct LiveObjects {
    int startups = 0;  // GdiplusStartup not yet matched by GdiplusShutdown
    int images = 0;
    int graphics = 0;
    int attributes = 0;
    int locks = 0;
    int allocations = 0;  // GdipAlloc blocks not yet freed
};
LiveObjects Live();

// Starts recording the names of the flat calls (GdipAlloc and GdipFree included), up to a
// few thousand; TakeCallLog returns them and stops the recording.
void StartCallLog();
std::vector<std::string> TakeCallLog();

}  // namespace host_gdiplus
