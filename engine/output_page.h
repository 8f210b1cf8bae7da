// What one file is written from: where it goes, the source's info header (of which each writer
// keeps what it says), the region, the pixel format and resolution of what is written, the
// form (a file, or a DIB without its file header) and where its size is told.
#pragma once

#include "engine/page_job.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"
#include "platform/gdiplus_api.h"

struct OutputPage {
    OutputPage() = default;
    OutputPage(IStream* to, const BITMAPINFOHEADER& sourceHeader, RECT written,
               Gdiplus::PixelFormat writtenFormat, double writtenResolution, ULONG64* sizeTold,
               SourceForm writtenForm = SourceForm::kBitmapFile, RefusalNote* refusedIn = nullptr)
        : destination(to),
          header(sourceHeader),
          region(written),
          format(writtenFormat),
          resolution(writtenResolution),
          byteSize(sizeTold),
          form(writtenForm),
          refusal(refusedIn) {}

    IStream* destination = nullptr;  // borrowed for the call
    BITMAPINFOHEADER header{};
    RECT region{};
    Gdiplus::PixelFormat format = PixelFormatUndefined;
    double resolution = 0;        // horizontal, dots per inch
    ULONG64* byteSize = nullptr;  // told as TellFileSize (engine/destination_writer.h) says
    SourceForm form = SourceForm::kBitmapFile;
    RefusalNote* refusal = nullptr;  // where the writer's size and format checks note a refusal
};

// The file `page` gives, in `format` at `resolution`.
inline OutputPage OutputOf(const PageJob& page, Gdiplus::PixelFormat format, double resolution) {
    return OutputPage(page.destination, page.header, page.region, format, resolution, page.byteSize,
                      page.adjustment.form, page.refusal);
}
