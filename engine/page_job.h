// One page on its way through the engine, as the entry found it once its checks passed: the
// page's bytes and where its parts lie, the destination, what was asked, the source's info
// header, an 8-bit page's layout, and the region to produce. Both paths read the page's facts
// from it, checked once.
#pragma once

#include "engine/adjustment.h"
#include "engine/page_refusal.h"
#include "engine/source_checks.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"
#include "platform/gdiplus_api.h"

struct PageJob {
    SourceView view;                 // the page's bytes, its form, where its parts lie
    IStream* destination = nullptr;  // borrowed for the call
    Adjustment adjustment;           // the settings, the crop asked for and the route
    BITMAPINFOHEADER header{};       // the source's info header, as ReadSourceView read it
    const PageKind* kind = nullptr;  // the page's row of the kinds' table (CheckSourceKind)
    GreySourceLayout greyLayout{};   // an 8-bit page's, as CheckGreyHeader found it
    RECT region{};                   // what to produce, in pixels of the source (ComputeRegion)
    ULONG64* byteSize = nullptr;     // told as TellFileSize (engine/destination_writer.h) says
    RefusalNote* refusal = nullptr;  // where a check that refuses the page notes it; may be null
};

// What one file is written from: the page job it belongs to (its destination, the source's info
// header, of which each writer keeps what it says, the region, the form, where the size is told
// and where a refusal is noted) and the pixel format and resolution of what is written.
struct OutputPage {
    const PageJob& job;
    Gdiplus::PixelFormat format = PixelFormatUndefined;
    double resolution = 0;  // horizontal, dots per inch
};
