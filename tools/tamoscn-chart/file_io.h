// Whole-file reading for the chart tool (its output is written through
// tools_common::WriteFileWhole).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace chart {

// Files larger than this are refused before reading: no bitmap within the tool's pixel cap
// comes near it.
constexpr uint64_t kMaxInputBytes = uint64_t(512) << 20;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

}  // namespace chart
