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

// The range the help gives for brightness and contrast; the tool refuses anything else.
constexpr LONG kSettingMin = -1000;
constexpr LONG kSettingMax = 1000;

enum class Parsed { Run, Help, Usage };

const char* UsageText();

// A whole decimal number with an optional sign that fits a LONG.
bool ParseLong(const std::string& text, LONG* value);

// LEFT,TOP,WIDTH,HEIGHT: four numbers separated by commas.
bool ParseCrop(const std::string& text, Options* options);

// Options in any order before, between or after the two file names; "--name=value" or
// "--name value". `error` tells what is wrong when the result is Usage.
Parsed ParseArguments(int argc, const char* const* argv, Options* options, std::string* error);

// A readable name for a failure of a file, a stream or the work (what the engine refused is
// named by its check, not by its code).
std::string DescribeFailure(HRESULT hr);

// The whole file into `bytes`; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);

}  // namespace adjust_tool
