// For the writers' tests: a page job made for a writer alone (its destination, the source's info
// header, the region, the form and where the size is told) and the output record that refers to
// it, as the colour path makes them. Used as a temporary argument:
//
//     WriteLockedBitmap(bitmap, WriterOutput{out.get(), header, region, format, 96.0, &size});
#pragma once

#include "engine/page_job.h"

class WriterOutput {
  public:
    WriterOutput(IStream* to, const BITMAPINFOHEADER& sourceHeader, RECT written,
                 Gdiplus::PixelFormat format, double resolution, ULONG64* sizeTold,
                 SourceForm form = SourceForm::kBitmapFile)
        : job_(JobFor(to, sourceHeader, written, sizeTold, form)),
          output_{job_, format, resolution} {}
    WriterOutput(const WriterOutput&) = delete;
    WriterOutput& operator=(const WriterOutput&) = delete;

    operator const OutputPage&() const { return output_; }

  private:
    static PageJob JobFor(IStream* to, const BITMAPINFOHEADER& header, RECT region,
                          ULONG64* sizeTold, SourceForm form) {
        PageJob job;
        job.destination = to;
        job.header = header;
        job.region = region;
        job.byteSize = sizeTold;
        job.view.form = form;
        return job;
    }

    PageJob job_;
    OutputPage output_;
};
