// Small JPEG files made for the tests, in both builds (no codec library needed): pages of flat
// 8x8 blocks, each block's level chosen by the test, coded with simple fixed Huffman tables
// and quantisation value 8 throughout, so that every level survives decoding and re-encoding
// exactly. Every field a hostile file would lie in can be set.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct JpegRecipe {
    int width = 24, height = 16;
    int components = 1;  // 1 or 3 (the frame may say otherwise: frameComponents)
    int sampling[3] = {0x11, 0x11, 0x11};
    uint8_t ids[3] = {1, 2, 3};
    uint8_t sof = 0xC0;  // 0xC2: progressive (one DC scan only)
    uint8_t precision = 8;
    int frameComponents = -1;  // the count the frame states; -1: `components`
    uint16_t restartInterval = 0;
    int restartSkew = 0;  // added to every restart marker's number
    bool quantTables = true, huffmanTables = true;
    bool jfif = true;
    std::vector<std::vector<uint8_t>> extraSegments;  // whole segments after APP0, in order
    // The level (sample value) of block (bx, by) of component c, 128 - 1024/8 .. 127 + ...
    std::function<int(int c, int bx, int by)> level = [](int c, int bx, int by) {
        return 128 + ((bx * 37 + by * 23 + c * 11) % 161) - 80;
    };
};

// The file; the frame's height and width as given (overflowing 16 bits is the caller's to
// avoid, or to want).
std::vector<uint8_t> BuildJpeg(const JpegRecipe& recipe);

// A whole segment: marker, length (payload + 2), payload.
std::vector<uint8_t> JpegSegment(uint8_t marker, const std::vector<uint8_t>& payload);

// A 4:2:0 colour page of `width` x `height` with the recipe's defaults otherwise.
std::vector<uint8_t> BuildColourJpeg420(int width, int height);

// The digest a test pins a written file by (64-bit FNV-1a).
uint64_t JpegDigest(const std::vector<uint8_t>& bytes);

// The offset of the first segment with `marker` (its 0xFF), or the file's size.
size_t FindJpegMarker(const std::vector<uint8_t>& file, uint8_t marker);
