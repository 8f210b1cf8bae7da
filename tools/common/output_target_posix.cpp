// The file system's answers for output_target.h on the host: lstat, stat and realpath; the
// interruption handlers for SIGINT and SIGTERM.
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/common/output_target.h"

namespace tools_common {

namespace {

output_os::Kind KindOf(mode_t mode) {
    using output_os::Kind;
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISCHR(mode))
        return Kind::CharacterDevice;
    if (S_ISBLK(mode))
        return Kind::BlockDevice;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::Other;
}

// Follows the links from `path` (at most 40, as the kernel): the last name reached, and
// whether a link on the way lives under /proc, where a link stands for an open file
// descriptor (/dev/stdout, /proc/self/fd/N): its "target" is whatever that descriptor is.
struct Chain {
    std::string last;
    bool throughProc = false;
    std::string procLink;  // the first link under /proc
};

Chain FollowLinks(const std::string& path) {
    namespace fs = std::filesystem;
    Chain chain;
    fs::path at = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec)))
            break;
        const fs::path folder = fs::weakly_canonical(fs::absolute(at, ec).parent_path(), ec);
        const std::string where = folder.string();
        if (!chain.throughProc && (where == "/proc" || where.compare(0, 6, "/proc/") == 0)) {
            chain.throughProc = true;
            chain.procLink = (folder / at.filename()).string();
        }
        const fs::path next = fs::read_symlink(at, ec);
        if (ec)
            break;
        at = next.is_absolute() ? next : folder / next;
    }
    chain.last = at.string();
    return chain;
}

// The temporary file removed by the handlers: a fixed buffer, read in a signal handler.
char g_interruptedFile[PATH_MAX + 1];
std::atomic<bool> g_haveInterruptedFile{false};

extern "C" void RemoveInterruptedFile(int signal) {
    if (g_haveInterruptedFile.load())
        ::unlink(g_interruptedFile);
    // Then ends as the signal would have ended the tool.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

namespace output_os {

Inspected Inspect(const std::string& path) {
    Inspected found;
    found.resolved = path;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            found.kind = Kind::Missing;
        } else {
            found.failure =
                errno == ENOTDIR ? "a part of the path is not a folder" : strerror(errno);
        }
        return found;
    }
    if (!S_ISLNK(info.st_mode)) {
        found.kind = KindOf(info.st_mode);
        return found;
    }
    found.link = true;
    const Chain chain = FollowLinks(path);
    found.resolved = chain.last;
    if (chain.throughProc) {
        found.resolved = chain.procLink;
        found.kind = Kind::Descriptor;
        return found;
    }
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT)
            found.failure = strerror(errno);
        else
            found.kind = Kind::Missing;  // a link to a name not made yet: that name is written
        return found;
    }
    found.kind = KindOf(info.st_mode);
    char* real = ::realpath(path.c_str(), nullptr);
    if (real) {
        found.resolved = real;
        ::free(real);
    }
    return found;
}

void SetInterruptedFileName(const std::string& name) {
    static const bool installed = [] {
        struct sigaction action = {};
        action.sa_handler = RemoveInterruptedFile;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
        return true;
    }();
    (void)installed;
    g_haveInterruptedFile.store(false);
    if (name.empty() || name.size() > PATH_MAX)
        return;
    std::memcpy(g_interruptedFile, name.c_str(), name.size() + 1);
    g_haveInterruptedFile.store(true);
}

}  // namespace output_os

bool ReplaceFileWith(const std::string& temporary, const std::string& target) {
    return std::rename(temporary.c_str(), target.c_str()) == 0;
}

void RemoveFile(const std::string& path) {
    ::unlink(path.c_str());
}

}  // namespace tools_common
