// One page on its way through the engine, as the entry found it once its checks passed: the
// streams, what was asked, the source's info header and where its parts lie, an 8-bit page's
// layout, and the region to produce. Both paths read the page's facts from it, checked once.
#pragma once

#include "engine/adjustment.h"
#include "engine/page_refusal.h"
#include "engine/source_checks.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"
#include "platform/gdiplus_api.h"

struct PageJob {
    IStream* source = nullptr;       // borrowed for the call
    IStream* destination = nullptr;  // borrowed for the call
    Adjustment adjustment;           // the settings, the crop asked for, the form and the route
    BITMAPINFOHEADER header{};       // the source's info header, as ReadSourceView read it
    SourceView view;                 // where the source's parts lie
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

// The file `page` gives, in `format` at `resolution`.
inline OutputPage OutputOf(const PageJob& page, Gdiplus::PixelFormat format, double resolution) {
    return OutputPage{page, format, resolution};
}
