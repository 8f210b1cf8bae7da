/*
 * Writes a file under a temporary name and renames it to its final path only after it has been
 * written and closed without error. The overload for bytes passes a small writer to the general
 * one, which ends in RenameIntoPlace. A failed step removes the temporary file and puts a message
 * in `error`.
 */
#include "tools/common/whole_file.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

namespace tools_common {

// Staying in the target's directory keeps the later rename within one file system.
std::string TemporaryNameBeside(const std::string& path) {
    std::random_device seed;
    return path + ".tmp" + std::to_string(seed() % 1000000u);
}

bool RenameIntoPlace(const std::string& temporary, const std::string& path, std::string* error) {
    // Replaces an existing file in one step, on Windows too (where the C library's rename
    // refuses to).
    std::error_code failed;
    std::filesystem::rename(temporary, path, failed);
    if (!failed)
        return true;
    // A run time that cannot replace: the old file goes first.
    std::remove(path.c_str());
    if (std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    *error = "cannot rename " + temporary + " to " + path;
    return false;
}

bool WriteFileWhole(const std::string& path,
                    const std::function<bool(std::FILE*, std::string* failure)>& write,
                    std::string* error) {
    const std::string temporary = TemporaryNameBeside(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = "cannot create " + temporary;
        return false;
    }
    std::string failure;
    const bool written = write(file, &failure);
    // Closed even when `write` failed. fclose flushes buffered bytes, so it can fail after every
    // fwrite succeeded.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        *error = !written && !failure.empty() ? failure : "cannot write " + temporary;
        return false;
    }
    return RenameIntoPlace(temporary, path, error);
}

bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* error) {
    return WriteFileWhole(
        path,
        [&bytes](std::FILE* file, std::string*) {
            // An empty vector's data() may be null, so fwrite is skipped and the file stays empty.
            return bytes.empty() ||
                   std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        },
        error);
}

}  // namespace tools_common
