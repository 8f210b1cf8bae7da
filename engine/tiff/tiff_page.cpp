/*
 * Adjusts a TIFF file held in memory and writes the result to a stream. AdjustTiffPage checks the
 * arguments, has the layout read the file, builds the whole output in a ByteBuilder and only then
 * begins the destination. BuildFile goes through the pages in chain order: WritePage decodes and
 * adjusts a page's pixels, or maps its colour map, or passes neither, and the file writer places
 * the directory, whose position is then linked from the one before.
 */
#include "engine/tiff/tiff_page.h"

#include "engine/byte_builder.h"
#include "engine/colour_matrix_path.h"
#include "engine/destination_writer.h"
#include "engine/heap_buffer.h"
#include "engine/sixteen_bit_levels.h"
#include "engine/tiff/tiff_file_writer.h"
#include "engine/tiff/tiff_layout.h"
#include "engine/tiff/tiff_page_pixels.h"

namespace {

// A palette page's colour map through the 16-bit rule's level table.
TiffVerdict AdjustedColourMap(const TiffSource& source, const TiffPage& page,
                              const Adjustment& adjustment, HeapBuffer* map) {
    const uint32_t count = page.colourMap.count;
    HeapBuffer tableBlock;
    if (!map->Allocate(size_t{count} * sizeof(uint16_t)) ||
        !tableBlock.Allocate(kSixteenBitLevels * sizeof(uint16_t)))
        return TiffVerdict::OutOfMemory();
    uint16_t* table = reinterpret_cast<uint16_t*>(tableBlock.get());
    BuildSixteenBitLevelTable(ColourMatrixTermsFor(adjustment.brightness, adjustment.contrast),
                              table);
    uint16_t* levels = reinterpret_cast<uint16_t*>(map->get());
    for (uint32_t k = 0; k < count; ++k)
        levels[k] = table[source.Value(page.colourMap, k)];
    return TiffVerdict::Go();
}

TiffVerdict WritePage(const TiffSource& source, const TiffPage& page, const Adjustment& adjustment,
                      LzwTables& lzw, TiffFileWriter& writer, uint32_t* placedAt) {
    if (page.Decoded()) {
        TiffPagePixels pixels(source, page, lzw);
        const TiffVerdict adjusted = pixels.DecodeAndAdjust(adjustment);
        if (!adjusted.Ok())
            return adjusted;
        return writer.Directory(page.ifdAt, 0, &pixels, nullptr, placedAt);
    }
    // The map stays unallocated for a kept page, so the writer is given neither pixels nor levels
    // for it.
    HeapBuffer map;
    if (page.kind == TiffPageKind::kPalette) {
        const TiffVerdict mapped = AdjustedColourMap(source, page, adjustment, &map);
        if (!mapped.Ok())
            return mapped;
    }
    return writer.Directory(page.ifdAt, 0, nullptr,
                            map.get() ? reinterpret_cast<const uint16_t*>(map.get()) : nullptr,
                            placedAt);
}

TiffVerdict BuildFile(const TiffLayout& layout, const Adjustment& adjustment, ByteBuilder& out) {
    const TiffSource& source = layout.Source();
    // Most adjusted files are about their source's size: one block from the start spares the
    // copies of doubling (a refusal here is not yet a failure: the builder grows as it can).
    out.Reserve(source.size + source.size / 16 + 4096);
    TiffFileWriter writer(source, MostAdjustedTiffBytes(layout), out);
    TiffVerdict step = writer.Header();
    if (!step.Ok())
        return step;
    LzwTables lzw;
    // Byte 4 of a classic TIFF header holds the first directory's offset. Each turn writes the
    // page's position into the current link and moves the link to that page's own next pointer, so
    // page 1's position goes into page 0's directory.
    size_t link = 4;
    for (uint32_t i = 0; i < layout.PageCount(); ++i) {
        const TiffPage& page = layout.Page(i);
        uint32_t placedAt = 0;
        step = WritePage(source, page, adjustment, lzw, writer, &placedAt);
        if (!step.Ok())
            return step;
        writer.Link(link, placedAt);
        link = writer.NextPointerOf(page.ifdAt, placedAt);
    }
    return TiffVerdict::Go();
}

}  // namespace

bool LooksLikeTiff(const BYTE* head, size_t size) {
    return HasTiffSignature(head, size);
}

PageAnswer AdjustTiffPage(const BYTE* file, size_t size, IStream* destination,
                          const Adjustment& adjustment) {
    // A null file of size 0 passes here and is left to the layout's checks.
    if (!destination || (!file && size))
        return PageAnswer::Failed(E_INVALIDARG, 0);
    if (!adjustment.crop.IsWholePage())
        return PageAnswer::Refused("crop of a TIFF file", E_INVALIDARG);
    TiffLayout layout;
    const TiffVerdict checked = layout.Read(file, size);
    if (!checked.Ok())
        return checked.Answer();
    ByteBuilder out;
    const TiffVerdict built = BuildFile(layout, adjustment, out);
    if (!built.Ok())
        return built.Answer();

    // Nothing may write to the destination above this point: a refusal promises that it is
    // untouched.
    DestinationWriter writer(destination);
    HRESULT hr = writer.Begin(out.size());
    if (SUCCEEDED(hr))
        hr = writer.Put(out.data(), out.size());
    if (SUCCEEDED(hr))
        hr = writer.Finish();
    ULONG64 told = 0;
    // Runs on failure as well, with the failed `hr`, since both answers below carry the size told.
    TellFileSize(writer, hr, out.size(), &told);
    return SUCCEEDED(hr) ? PageAnswer::Adjusted(told) : PageAnswer::Failed(hr, told);
}
