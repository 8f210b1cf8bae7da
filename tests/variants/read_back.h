// Reading a written file back as an image, and comparing it with the image it should hold.
//
// ReadBack uses the platform's own decoder in the Windows build (GDI+ decodes the bytes from a
// stream and LockBits converts them to 32-bit ARGB, so nothing of the project takes part); in
// the host build, where the GDI+ stand-in is the project's own, it parses the file with the
// test bitmap parser (the independent reader on the host is Pillow, in tests/variants/
// check_outputs.py).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com_api.h"

namespace variant_kinds {

struct Image {
    LONG width = 0;
    LONG height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, displayed top row first
};

// Where a bit-field mask sits: its lowest bit and its width in bits (0 and 0 when empty).
struct MaskField {
    int shift = 0;
    int bits = 0;
};
MaskField FieldOf(uint32_t mask);

// False with a reason when the file is not readable as an image.
bool ReadBack(const std::vector<uint8_t>& file, Image* image, std::string* error);

// Every channel of every pixel within `tolerance`; otherwise the first differing pixels and
// the count, in hexadecimal colours.
::testing::AssertionResult SameImage(const std::vector<uint32_t>& expected, LONG width, LONG height,
                                     const Image& actual, int tolerance);

// The headers describe what the file holds: a 40-byte info header, one plane, BI_RGB or
// BI_BITFIELDS, bfSize the file's size, masks and palette between the headers and bfOffBits,
// the rows inside the file.
::testing::AssertionResult HeadersDescribeTheFile(const std::vector<uint8_t>& file);

}  // namespace variant_kinds
