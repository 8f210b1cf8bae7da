/*
 * Writes an output under a temporary name and renames it over the target only after the content is
 * written and the file closed. The output path is resolved first, so the temporary file lies
 * beside the file really replaced. Both forms of WriteFileWhole share this path; the one taking
 * bytes only supplies the writing step.
 */
#include "tools/common/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "tools/common/output_target.h"

namespace tools_common {

std::string TemporaryNameBeside(const std::string& target) {
    std::random_device seed;
    return target + ".tmp" + std::to_string(seed() % 1000000u);
}

bool RenameIntoPlace(const std::string& temporary, const std::string& target,
                     const std::string& shown, std::string* error) {
    if (ReplaceFileWith(temporary, target))
        return true;
    RemoveFile(temporary);
    *error = "cannot replace " + shown + " with the finished file";
    return false;
}

bool WriteFileWhole(const std::string& path,
                    const std::function<bool(std::FILE*, std::string* failure)>& write,
                    std::string* error) {
    std::string target;
    if (!ResolveOutputTarget(path, &target, error))
        return false;
    const std::string temporary = TemporaryNameBeside(target);
    PendingFile pending(temporary);  // held from before the file exists: no moment unguarded
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string failure;
    const bool written = write(file, &failure);
    // Closed even after a failed write. Buffered data may reach the disk only here, so a failing
    // close counts as a failed write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        *error = !written && !failure.empty() ? failure : "cannot write " + path;
        return false;
    }
    const bool placed = RenameIntoPlace(temporary, target, path, error);
    // Called after a failed rename too, since RenameIntoPlace has then already removed the
    // temporary file.
    pending.Placed();
    return placed;
}

bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* error) {
    return WriteFileWhole(
        path,
        [&bytes](std::FILE* file, std::string*) {
            return bytes.empty() ||
                   std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        },
        error);
}

}  // namespace tools_common
