// What one file is written from: the page job it belongs to (its destination, the source's info
// header, of which each writer keeps what it says, the region, the form, where the size is told
// and where a refusal is noted) and the pixel format and resolution of what is written.
#pragma once

#include "engine/page_job.h"
#include "platform/com_api.h"
#include "platform/gdiplus_api.h"

struct OutputPage {
    const PageJob& job;
    Gdiplus::PixelFormat format = PixelFormatUndefined;
    double resolution = 0;  // horizontal, dots per inch
};

// The file `page` gives, in `format` at `resolution`.
inline OutputPage OutputOf(const PageJob& page, Gdiplus::PixelFormat format, double resolution) {
    return OutputPage{page, format, resolution};
}
