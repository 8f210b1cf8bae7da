// What the host GDI+ stand-in shows to tests: the objects alive now and a log of the flat
// calls made. Host-only; the engine never includes it.
#pragma once

#include <cstddef>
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

// Pixel blocks of 1 MiB or more that disposed bitmaps gave back are kept (two at most) for
// the next bitmaps of a page's size. KeptBlockBytes: their bytes now. ReleaseKeptBlocks frees
// them; the module's unload does so too.
size_t KeptBlockBytes();
void ReleaseKeptBlocks();

// Windows' decoder gives no 16-bit format for a file (5-5-5 and 5-6-5 files become
// PixelFormat32bppRGB); Wine's keeps 5-5-5. While this is set, the stand-in's decoder keeps
// both in their 16-bit formats, so that host tests reach the engine's 16-bit cases. Tests
// that set it clear it before they end.
void KeepSixteenBitFormatsForTests(bool keep);

}  // namespace host_gdiplus
