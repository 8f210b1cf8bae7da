// Output files that appear whole or not at all: written under a temporary name beside the
// file they replace (output_target.h says which file that is), then renamed over it once
// complete. Every message names the output as the user gave it, never the temporary file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tools_common {

// A name beside `target` for the file being written: `target`, ".tmp" and a random number,
// so that two runs writing the same target do not share a temporary file.
std::string TemporaryNameBeside(const std::string& target);

// Renames the complete file `temporary` over `target` (the file the output `shown` leads to),
// replacing an existing file in one step. On failure the temporary file is removed, nothing
// else is, and `error` names `shown`.
bool RenameIntoPlace(const std::string& temporary, const std::string& target,
                     const std::string& shown, std::string* error);

// Writes `bytes` as the output `path`, through a temporary file beside the file it replaces.
// On failure nothing is left behind, an existing file is unchanged, and `error` says which
// step failed; a path that is no file (a folder, a device, ...) is refused before anything is
// written.
bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// The same with the content written by `write` into the open temporary file: it answers
// whether it wrote everything, and may say why not in its `failure` (else `error` becomes
// "cannot write" and the output's name).
bool WriteFileWhole(const std::string& path,
                    const std::function<bool(std::FILE*, std::string* failure)>& write,
                    std::string* error);

}  // namespace tools_common
