/*
 * Takes a PNG file through the whole adjustment: read and check, build the tables, map the
 * samples, assemble the new file in memory, write it out. The destination is not touched until the
 * complete output exists, so a failure in any earlier step leaves it unchanged. Refusals from
 * reading are passed on as they come.
 */
#include "engine/png/png_page.h"

#include <cstring>

#include "engine/byte_builder.h"
#include "engine/destination_writer.h"
#include "engine/png/png_format.h"
#include "engine/png/png_levels.h"
#include "engine/png/png_read.h"
#include "engine/png/png_write.h"

namespace {

// Begin is given the exact size, then Put and Finish follow only while nothing has failed.
// TellFileSize runs on failure as well, because the answer carries its figure either way.
PageAnswer WriteWhole(const BYTE* bytes, size_t count, IStream* destination) {
    DestinationWriter out(destination);
    HRESULT hr = out.Begin(count);
    // Nothing has been written if Begin fails before the destination is begun, so the answer
    // reports 0 bytes. An output that is too large counts as a refusal rather than a failure.
    if (FAILED(hr) && !out.Begun()) {
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE))
            return PageAnswer::Refused("output of 4 GiB or more", hr);
        return PageAnswer::Failed(hr, 0);
    }
    if (SUCCEEDED(hr))
        hr = out.Put(bytes, count);
    if (SUCCEEDED(hr))
        hr = out.Finish();
    ULONG64 told = 0;
    TellFileSize(out, hr, count, &told);
    return SUCCEEDED(hr) ? PageAnswer::Adjusted(told) : PageAnswer::Failed(hr, told);
}

}  // namespace

bool LooksLikePng(const BYTE* head, size_t size) {
    return size >= png_format::kSignatureBytes &&
           std::memcmp(head, png_format::kSignature, png_format::kSignatureBytes) == 0;
}

PageAnswer AdjustPngPage(const BYTE* file, size_t size, IStream* destination,
                         const Adjustment& adjustment) {
    if (!file || !destination)
        return PageAnswer::Failed(E_INVALIDARG, 0);
    if (!adjustment.crop.IsWholePage())
        return PageAnswer::Refused("a crop of a PNG page (PNG pages are adjusted whole)",
                                   E_INVALIDARG);
    PngPage page;
    const PngStep read = ReadPngPage(file, size, &page);
    if (!read.Goes())
        return read.Answer();
    const PngHeader& header = page.layout.header;
    // 1-bit grey pages keep their bytes, as 1-bit bitmaps do: the file as it came.
    if (header.colour == PngColour::kGrey && header.bitDepth == 1)
        return WriteWhole(file, size, destination);

    PngTables tables;
    // Must come before MapPngSamples, which replaces the samples that the mean is taken from.
    HRESULT hr = BuildPngTables(header, page.image.get(), adjustment, &tables);
    if (FAILED(hr))
        return PageAnswer::Failed(hr, 0);
    // A palette page's image data holds indices, not levels; mapping them would point pixels at
    // other entries.
    if (header.colour != PngColour::kPalette)
        MapPngSamples(header, page.image.get(), tables);
    ByteBuilder made;
    hr = MakeAdjustedPng(file, size, page, tables, &made);
    if (FAILED(hr))
        return PageAnswer::Failed(hr, 0);
    page.image.reset();  // the rows are in the file now
    return WriteWhole(made.data(), made.size(), destination);
}
