// Whole-file reading and writing for the chart tool. Output appears whole or not at all: it is
// written under a temporary name beside the target and renamed over it once complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace chart {

// Files larger than this are refused before reading: no bitmap within the tool's pixel cap
// comes near it.
constexpr uint64_t kMaxInputBytes = uint64_t(512) << 20;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// Writes `bytes` to `path` through a temporary file in the same folder. On failure nothing is
// left behind and an existing file at `path` is unchanged.
bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace chart
