/*
 * Brings a file to plain, unfiltered rows, cheapest checks first: chunks and header, then the size
 * bound, and only then the allocation and inflating. The page can be used only if the returned
 * step goes, since an early return may leave it partly filled.
 */
#include "engine/png/png_read.h"

#include "engine/png/png_filters.h"
#include "engine/png/png_inflate.h"
#include "engine/png/png_levels.h"

PngStep ReadPngPage(const BYTE* file, size_t size, PngPage* page) {
    if (const char* why = CheckPngChunks(file, size, &page->layout))
        return PngStep::Refuse(why);
    const PngHeader& header = page->layout.header;
    if (header.colour == PngColour::kGrey && (header.bitDepth == 2 || header.bitDepth == 4))
        return PngStep::Refuse("grey 2- and 4-bit pages are not adjusted",
                               HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT));
    PngStep step = CheckCompressedExtent(page->layout);
    if (!step.Goes())
        return step;
    if (!page->image.Allocate(header.imageBytes ? header.imageBytes : 1))
        return PngStep::Fail(E_OUTOFMEMORY);
    step = InflateImageData(file, size, page->layout, page->image.get());
    if (!step.Goes())
        return step;
    // Each pass is unfiltered on its own, because its first row has no row above it.
    for (int p = 0; p < header.passCount; ++p)
        if (const char* why =
                UnfilterPass(page->image.get(), header.passes[p], header.FilterStep()))
            return PngStep::Refuse(why);
    // Indices can be checked only now: before unfiltering, the bytes may be differences from their
    // neighbours.
    if (header.colour == PngColour::kPalette)
        if (const char* why =
                CheckPaletteIndices(header, page->image.get(), page->layout.paletteEntries))
            return PngStep::Refuse(why);
    return PngStep::Go();
}
