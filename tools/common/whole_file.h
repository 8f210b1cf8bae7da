// Output files that appear whole or not at all: written under a temporary name beside the
// target, then renamed over it once complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tools_common {

// A name beside `path` for the file being written: `path`, ".tmp" and a random number, so
// that two runs writing the same target do not share a temporary file.
std::string TemporaryNameBeside(const std::string& path);

// Renames the complete file `temporary` over `path`, replacing an existing file (also on
// Windows, whose rename does not replace). On failure the temporary file is removed and
// `error` says so.
bool RenameIntoPlace(const std::string& temporary, const std::string& path, std::string* error);

// Writes `bytes` to `path` through a temporary file beside it. On failure nothing is left
// behind, an existing file at `path` is unchanged, and `error` says which step failed.
bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// The same with the content written by `write` into the open temporary file: it answers
// whether it wrote everything, and may say why not in its `failure` (else `error` becomes
// "cannot write" and the temporary name).
bool WriteFileWhole(const std::string& path,
                    const std::function<bool(std::FILE*, std::string* failure)>& write,
                    std::string* error);

}  // namespace tools_common
