#include "tools/common/output_target.h"

#include <filesystem>

namespace tools_common {

namespace {

const char* KindText(output_os::Kind kind) {
    switch (kind) {
        case output_os::Kind::Folder:
            return "a folder";
        case output_os::Kind::CharacterDevice:
            return "a character device";
        case output_os::Kind::BlockDevice:
            return "a block device";
        case output_os::Kind::Fifo:
            return "a FIFO (named pipe)";
        case output_os::Kind::Socket:
            return "a socket";
        case output_os::Kind::Descriptor:
            return "an open file descriptor";
        default:
            return "not a regular file";
    }
}

// The folder a new file named `path` would go in.
std::string FolderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

}  // namespace

bool ResolveOutputTarget(const std::string& path, std::string* target, std::string* error) {
    const std::string nothing = ": nothing was written";
    if (path.empty()) {
        *error = "an empty output name" + nothing;
        return false;
    }
    const output_os::Inspected found = output_os::Inspect(path);
    const std::string leads = found.link ? " is a link to " + found.resolved + ", " : " is ";
    switch (found.kind) {
        case output_os::Kind::Regular:
            *target = found.resolved;
            return true;
        case output_os::Kind::Missing:
            break;
        case output_os::Kind::Other:
            if (!found.failure.empty()) {
                *error = "cannot write " + path + ": " + found.failure;
                return false;
            }
            [[fallthrough]];
        default:
            *error = path + leads + KindText(found.kind) + ", not a file" + nothing;
            return false;
    }
    // A new file: its folder must be there (a link's target is made in the target's folder).
    const std::string folder = FolderOf(found.resolved);
    const output_os::Inspected inFolder = output_os::Inspect(folder);
    if (inFolder.kind == output_os::Kind::Missing) {
        *error = "cannot write " + path + ": the folder " + folder + " does not exist";
        return false;
    }
    if (inFolder.kind != output_os::Kind::Folder) {
        *error = "cannot write " + path + ": " + folder + " is not a folder";
        return false;
    }
    *target = found.resolved;
    return true;
}

std::string InputKindProblem(const std::string& path) {
    const output_os::Inspected found = output_os::Inspect(path);
    if (found.kind == output_os::Kind::Regular || found.kind == output_os::Kind::Missing ||
        (found.kind == output_os::Kind::Other && !found.failure.empty()))
        return std::string();
    const std::string leads = found.link ? " is a link to " + found.resolved + ", " : " is ";
    return path + leads + KindText(found.kind) + ", not a file";
}

PendingFile::PendingFile(const std::string& name) : name_(name) {
    output_os::SetInterruptedFileName(name_);
}

PendingFile::~PendingFile() {
    if (held_) {
        RemoveFile(name_);
        output_os::SetInterruptedFileName(std::string());
    }
}

void PendingFile::Placed() {
    if (held_)
        output_os::SetInterruptedFileName(std::string());
    held_ = false;
}

}  // namespace tools_common
