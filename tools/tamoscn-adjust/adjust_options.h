// The testable part of tamoscn-adjust: its command line, the check that an input file holds
// the bytes its headers declare, the names of the engine's failures, reading a whole file
// (adjust_options.cpp, in the tool's library, so that the tool's tests in tests/ can use them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/adjustment.h"
#include "platform/com_api.h"

namespace adjust_tool {

struct Options {
    Adjustment adjustment;  // brightness, contrast and crop from the command line
    std::string input;
    std::string output;
};

enum class Parsed { Run, Help, Usage };

const char* UsageText();

// A whole decimal number with an optional sign that fits a LONG.
bool ParseLong(const std::string& text, LONG* value);

// LEFT,TOP,WIDTH,HEIGHT: four numbers separated by commas.
bool ParseCrop(const std::string& text, Options* options);

// Options in any order before, between or after the two file names; "--name=value" or
// "--name value". `error` tells what is wrong when the result is Usage.
Parsed ParseArguments(int argc, const char* const* argv, Options* options, std::string* error);

// S_OK when the file holds its 54 bytes of headers and, from bfOffBits, the pixel bytes its
// info header declares (biSizeImage, or rows of the standard row size when that is 0);
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) otherwise. From the file's first `headBytes` bytes
// (54 are enough) and its length, or from the whole file.
HRESULT CheckInputLength(const uint8_t* head, size_t headBytes, uint64_t fileBytes);

HRESULT CheckInputLength(const std::vector<uint8_t>& file);

// A readable name for the failures the engine reports.
std::string DescribeFailure(HRESULT hr);

// The whole file into `bytes`; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);

}  // namespace adjust_tool
