/*
 * Validates the chunk sequence of a PNG held in memory and steps through it without copying.
 * CheckPngChunks walks the file once from the signature, proving a chunk's bounds, type letters
 * and CRC before it looks at its meaning, and hands ancillary chunks to CheckAncillary with the
 * layout found so far. NextPngChunk does the stepping, both for the check and for later walks; it
 * tests only that a chunk's frame fits and takes the length as it stands, so the file must pass
 * the check first. The pointers given out point into the caller's buffer, which must outlive them.
 */
#include "engine/png/png_chunks.h"

#include <cstring>

#include "engine/png/png_format.h"

namespace {

using namespace png_format;

bool IsLetter(BYTE b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The chunks whose order and sizes the form relies on, beyond IHDR, PLTE, IDAT and IEND.
const char* CheckAncillary(const PngChunk& chunk, const PngLayout& layout, bool seenIdat) {
    const PngColour colour = layout.header.colour;
    if (chunk.type == Type("tRNS")) {
        if (seenIdat)
            return "tRNS after the image data";
        // A grey sample takes two bytes and an RGB triple six, whatever the bit depth. A palette
        // page has one alpha byte per entry and may list fewer than the palette holds.
        switch (colour) {
            case PngColour::kGrey:
                return chunk.length == 2 ? nullptr : "tRNS length not its colour type's";
            case PngColour::kRgb:
                return chunk.length == 6 ? nullptr : "tRNS length not its colour type's";
            case PngColour::kPalette:
                if (!layout.palette)
                    return "tRNS before PLTE";
                return chunk.length <= layout.paletteEntries ? nullptr
                                                             : "tRNS longer than the palette";
            default:
                return "tRNS on a page with an alpha channel";
        }
    }
    if (chunk.type == Type("bKGD")) {
        if (seenIdat)
            return "bKGD after the image data";
        switch (colour) {
            case PngColour::kGrey:
            case PngColour::kGreyAlpha:
                return chunk.length == 2 ? nullptr : "bKGD length not its colour type's";
            case PngColour::kRgb:
            case PngColour::kRgba:
                return chunk.length == 6 ? nullptr : "bKGD length not its colour type's";
            case PngColour::kPalette:
                if (!layout.palette)
                    return "bKGD before PLTE";
                // The length is settled first, because an empty chunk has no data[0] to read. With
                // 16 entries, index 15 passes and 16 fails.
                if (chunk.length != 1)
                    return "bKGD length not its colour type's";
                return chunk.data[0] < layout.paletteEntries ? nullptr
                                                             : "bKGD index past the palette";
        }
    }
    return nullptr;
}

}  // namespace

bool NextPngChunk(const BYTE* file, size_t size, size_t* at, PngChunk* chunk) {
    // A start below the signature's length, such as 0, moves to the first chunk. The offset is
    // compared with the size before subtracting, since the unsigned difference would wrap. On
    // false, neither `*at` nor the chunk is changed.
    size_t offset = *at < kSignatureBytes ? kSignatureBytes : *at;
    if (offset > size || size - offset < kChunkFrameBytes)
        return false;
    chunk->length = Read32(file + offset);
    chunk->type = Read32(file + offset + 4);
    chunk->data = file + offset + 8;
    chunk->whole = file + offset;
    chunk->wholeBytes = kChunkFrameBytes + chunk->length;
    *at = offset + chunk->wholeBytes;
    return true;
}

const char* CheckPngChunks(const BYTE* file, size_t size, PngLayout* layout) {
    if (size < kSignatureBytes || std::memcmp(file, kSignature, kSignatureBytes) != 0)
        return "no PNG signature";
    // Collected in a local, so the caller's layout stays as it was when a check fails.
    PngLayout found;
    bool seenHeader = false;
    bool seenIdat = false;
    bool idatEnded = false;
    bool seenEnd = false;
    size_t offset = kSignatureBytes;
    while (offset < size) {
        if (seenEnd)
            return "bytes after IEND";
        if (size - offset < kChunkFrameBytes)
            return "chunk runs past the end of the file";
        const uint32_t length = Read32(file + offset);
        if (length > kMaxChunkLength)
            return "chunk length over 2^31 - 1";
        // The frame is known to fit by now, so the subtraction cannot wrap: with 20 bytes left and
        // a 12-byte frame, a length of 8 passes and 9 fails.
        if (length > size - offset - kChunkFrameBytes)
            return "chunk runs past the end of the file";
        const BYTE* typeBytes = file + offset + 4;
        for (int i = 0; i < 4; ++i)
            if (!IsLetter(typeBytes[i]))
                return "chunk type not four letters";
        // The CRC covers type and data but not the length field, hence the 4 added; it is stored
        // right after the data.
        if (ChunkCrc(typeBytes, 4 + static_cast<size_t>(length)) != Read32(typeBytes + 4 + length))
            return "chunk CRC does not match";

        PngChunk chunk;
        size_t next = offset;
        NextPngChunk(file, size, &next, &chunk);
        offset = next;
        if (!seenHeader) {
            if (chunk.type != Type("IHDR") || chunk.length != 13)
                return "first chunk not a 13-byte IHDR";
            if (const char* why = ReadPngHeader(chunk.data, &found.header))
                return why;
            seenHeader = true;
            continue;
        }
        // Any other chunk after an IDAT closes the run: IDAT, tEXt, IDAT fails at the second IDAT.
        if (seenIdat && chunk.type != Type("IDAT"))
            idatEnded = true;
        const PngColour colour = found.header.colour;
        if (chunk.type == Type("IHDR")) {
            return "a second IHDR";
        } else if (chunk.type == Type("PLTE")) {
            if (found.palette)
                return "a second PLTE";
            if (seenIdat)
                return "PLTE after the image data";
            if (colour == PngColour::kGrey || colour == PngColour::kGreyAlpha)
                return "PLTE on a grey page";
            if (chunk.length == 0 || chunk.length % 3 != 0 || chunk.length > 768)
                return "PLTE length not 3 to 768 bytes in whole entries";
            found.palette = chunk.data;
            found.paletteEntries = chunk.length / 3;
        } else if (chunk.type == Type("IDAT")) {
            if (idatEnded)
                return "IDAT chunks not consecutive";
            if (colour == PngColour::kPalette && !found.palette)
                return "palette page without PLTE before its image data";
            seenIdat = true;
            found.idatBytes += chunk.length;
            ++found.idatChunks;
        } else if (chunk.type == Type("IEND")) {
            if (chunk.length != 0)
                return "IEND with data";
            seenEnd = true;
        } else if (!IsAncillary(chunk.type)) {
            return "unknown critical chunk";
        } else if (const char* why = CheckAncillary(chunk, found, seenIdat)) {
            return why;
        }
    }
    if (!seenHeader)
        return "no IHDR";
    if (!seenIdat)
        return "no IDAT";
    if (!seenEnd)
        return "no IEND";
    *layout = found;
    return nullptr;
}
