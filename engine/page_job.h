// One page on its way through the engine, as the entry found it once its checks passed: the
// streams, what was asked, the source's info header and where its parts lie, an 8-bit page's
// layout, and the region to produce. Both paths read the page's facts from it, checked once.
#pragma once

#include "engine/adjustment.h"
#include "engine/grey_source_check.h"
#include "engine/page_kinds.h"
#include "engine/page_refusal.h"
#include "engine/source_view.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"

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
