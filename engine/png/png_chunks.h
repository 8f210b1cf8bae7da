// A PNG file's chunks checked before anything is inflated, and walked afterwards: the
// signature, every chunk's length and CRC, the critical chunks' order and sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/png/png_header.h"
#include "platform/com_api.h"

struct PngChunk {
    uint32_t type = 0;
    const BYTE* data = nullptr;
    uint32_t length = 0;
    // The whole chunk (length, type, data, CRC) as it stands in the file.
    const BYTE* whole = nullptr;
    size_t wholeBytes = 0;
};

// What the check found: the header, the palette, and where the image data lies.
struct PngLayout {
    PngHeader header;
    const BYTE* palette = nullptr;  // PLTE's data, or null
    unsigned paletteEntries = 0;
    uint64_t idatBytes = 0;  // the compressed image data, all IDAT chunks together
    uint64_t idatChunks = 0;
};

// Null when `file` is a PNG file whose chunks are whole and in order, else the check that fails.
// Reads every byte's CRC but inflates nothing.
const char* CheckPngChunks(const BYTE* file, size_t size, PngLayout* layout);

// Walks the chunks of a file CheckPngChunks passed: `*at` starts at 0 (the signature is skipped);
// false after IEND.
bool NextPngChunk(const BYTE* file, size_t size, size_t* at, PngChunk* chunk);
