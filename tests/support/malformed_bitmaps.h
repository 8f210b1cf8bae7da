// The malformed-bitmap table: small files with one defect each (truncated headers, zero or
// negative sizes, sizes that overflow, pixel offsets past the end, huge palettes, compressed
// or mask-less encodings, odd depths), each with what every build must make of it. The seed
// generator writes them out; the integration tests run them through the filter.
//
// Standard library only: scripts/make-corpus builds the generator with any C++ compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace malformed_bitmaps {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v);
void Put32(Bytes& b, size_t at, uint32_t v);

struct Shape {
    int32_t width;
    int32_t height;  // rows, positive
    int bits;
    bool topDown = false;
    bool bitFields = false;  // BI_BITFIELDS masks after the info header (16 and 32 bits)
};

// A well-formed file with a pattern of pixels; palettes are grey ramps.
Bytes Bitmap(const Shape& s);

struct Named {
    std::string name;
    Bytes bytes;
    // "valid", "error" (every build must refuse it) or "any" (a decoder may accept it; never
    // a crash).
    const char* expectation;
    // For "error": the HRESULT (as its 32 bits) every build refuses it with, or 0 where any
    // error will do.
    uint32_t refusal = 0;
};

// The DIB a bitmap file holds: the file without its 14-byte file header (empty for fewer
// bytes). For the standard layout of Bitmap(), the DIB's implied pixel offset is the file's.
Bytes DibOf(const Bytes& file);

// DIBs the engine refuses in the DIB form, each with its refusal: the kinds it does not adjust
// (the file's ERROR_INVALID_PIXEL_FORMAT), info header sizes no DIB has, and hostile headers
// (huge sizes and palettes, masks cut off, biSize lying, pixels cut short: ERROR_INVALID_DATA).
// Names start with "dib_".
std::vector<Named> RefusedDibs();

// Each malformed kind, on the depths where it means something, then the hostile files
// (hostile_bitmaps.h).
std::vector<Named> MalformedFiles();

}  // namespace malformed_bitmaps
