#include "engine/png/png_write.h"

#include "engine/png/png_filters.h"
#include "engine/png/png_format.h"
#include "engine/png/png_idat_writer.h"

namespace {

using png_format::Type;

bool KeptAsItCame(uint32_t type) {
    static const uint32_t kKept[] = {Type("pHYs"), Type("gAMA"), Type("cHRM"), Type("sRGB"),
                                     Type("iCCP"), Type("sBIT"), Type("tEXt"), Type("zTXt"),
                                     Type("iTXt"), Type("tIME"), Type("sPLT"), Type("hIST")};
    for (uint32_t kept : kKept)
        if (type == kept)
            return true;
    return png_format::IsSafeToCopy(type);
}

// A chunk of `length` data bytes that `fill` writes, framed and its CRC computed.
template <class Fill>
HRESULT AppendChunk(ByteBuilder* out, uint32_t type, uint32_t length, Fill&& fill) {
    BYTE* chunk = out->Extend(png_format::kChunkFrameBytes + length);
    if (!chunk)
        return E_OUTOFMEMORY;
    png_format::Store32(chunk, length);
    png_format::Store32(chunk + 4, type);
    fill(chunk + 8);
    png_format::Store32(chunk + 8 + length, png_format::ChunkCrc(chunk + 4, 4 + length));
    return S_OK;
}

// Every pass's rows, filtered again, deflated at `level` into IDAT chunks.
HRESULT AppendImageDataAt(const PngPage& page, int level, ByteBuilder* out) {
    const PngHeader& header = page.layout.header;
    size_t widest = 0;
    for (int p = 0; p < header.passCount; ++p)
        widest = header.passes[p].rowBytes > widest ? header.passes[p].rowBytes : widest;
    HeapBuffer work;
    if (!work.Allocate(5 * widest + 1))
        return E_OUTOFMEMORY;
    BYTE* filtered = work.get() + 4 * widest;
    PngIdatWriter idat(out, level);
    HRESULT hr = idat.Start();
    for (int p = 0; SUCCEEDED(hr) && p < header.passCount; ++p) {
        const PngPass& pass = header.passes[p];
        const BYTE* prior = nullptr;
        for (uint32_t r = 0; SUCCEEDED(hr) && r < pass.rows; ++r) {
            const BYTE* row =
                page.image.get() + pass.offset + static_cast<size_t>(r) * (pass.rowBytes + 1) + 1;
            FilterRowAdaptive(row, prior, pass.rowBytes, header.FilterStep(), work.get(), filtered);
            hr = idat.Add(filtered, pass.rowBytes + 1);
            prior = row;
        }
    }
    return SUCCEEDED(hr) ? idat.Finish() : hr;
}

// The image data at the fast level, deflated again at libpng's default level and then at the
// best when it came out over 1.10 times the source's compressed data: pages of flat drawn areas,
// where the fast level's shorter hash chains lose a quarter, and pages whose adjusted levels
// compress worse than the source's. So the file stays within 1.15 times a libpng source's size
// while scanned pages keep the fast level's time.
HRESULT AppendImageData(const PngPage& page, ByteBuilder* out) {
    const size_t start = out->size();
    const uint64_t budget = page.layout.idatBytes + page.layout.idatBytes / 10;
    HRESULT hr = S_OK;
    for (const int level : PngIdatWriter::kLevels) {
        out->Truncate(start);
        hr = AppendImageDataAt(page, level, out);
        if (FAILED(hr) || out->size() - start <= budget)
            break;
    }
    return hr;
}

}  // namespace

HRESULT MakeAdjustedPng(const BYTE* file, size_t size, const PngPage& page, const PngTables& tables,
                        ByteBuilder* out) {
    const PngHeader& header = page.layout.header;
    const bool palette = header.colour == PngColour::kPalette;
    // Room for about the source's size: most pages come out near it.
    out->Reserve(size + size / 8 + 4096);
    if (!out->Append(png_format::kSignature, png_format::kSignatureBytes))
        return E_OUTOFMEMORY;
    size_t at = 0;
    PngChunk chunk;
    bool imageWritten = false;
    while (NextPngChunk(file, size, &at, &chunk)) {
        HRESULT hr = S_OK;
        const uint32_t type = chunk.type;
        if (type == Type("IDAT") && !palette) {
            if (!imageWritten)
                hr = AppendImageData(page, out);
            imageWritten = true;
        } else if (type == Type("PLTE")) {
            hr = AppendChunk(out, type, chunk.length, [&](BYTE* data) {
                MapPngPalette(chunk.data, chunk.length, tables, data);
            });
        } else if ((type == Type("bKGD") || type == Type("tRNS")) && !palette) {
            hr = AppendChunk(out, type, chunk.length, [&](BYTE* data) {
                MapPngColourKey(header, chunk.data, chunk.length, tables, data);
            });
        } else if (type == Type("IHDR") || type == Type("IEND") || type == Type("IDAT") ||
                   type == Type("bKGD") || type == Type("tRNS") || KeptAsItCame(type)) {
            hr = out->Append(chunk.whole, chunk.wholeBytes) ? S_OK : E_OUTOFMEMORY;
        }
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
