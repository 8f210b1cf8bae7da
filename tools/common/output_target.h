// Where a tool writes an output the user named, decided before anything is written, and the
// temporary file it writes first. A regular file, or a new name in an existing folder, is
// replaced by a complete file renamed over it; a symbolic link leads to the file it names,
// which is replaced in its own folder, the link staying a link. A device, FIFO, socket or
// folder is refused, and so is a name in a folder that does not exist: nothing is ever removed
// to make room for an output. output_target.cpp decides; output_target_posix.cpp and
// output_target_windows.cpp ask the file system.
#pragma once

#include <string>

namespace tools_common {

// `target` receives the file to replace for the output named `path`; else false, and `error`
// names `path` and says what it is ("out.bmp is a folder, not a file: nothing was written").
bool ResolveOutputTarget(const std::string& path, std::string* target, std::string* error);

// "" for an input that is a file or that the file system cannot find (opening it says why);
// else why it is none, naming `path` ("in.bmp is a FIFO (named pipe), not a file"). Asked
// before opening, which would wait for a writer on a FIFO.
std::string InputKindProblem(const std::string& path);

// Renames the complete file `temporary` over `target` in one step, replacing a file that is
// there (on Windows too). False, the target untouched, when it cannot.
bool ReplaceFileWith(const std::string& temporary, const std::string& target);

// Removes the file `path`; nothing else is ever removed.
void RemoveFile(const std::string& path);

// The temporary file being written: removed when the holder goes before Placed(), and when
// the tool is stopped (SIGINT and SIGTERM; on Windows Ctrl+C, Ctrl+Break and closing the
// console) while it is held. One at a time: a tool writes one output.
class PendingFile {
  public:
    explicit PendingFile(const std::string& name);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // The file was renamed into place (or removed): nothing is left to remove.
    void Placed();

  private:
    std::string name_;
    bool held_ = true;
};

namespace output_os {

// What a path is, as the file system says; links followed.
enum class Kind {
    Missing,
    Regular,
    Folder,
    CharacterDevice,
    BlockDevice,
    Fifo,
    Socket,
    Descriptor,  // a link that stands for an open file descriptor (/dev/stdout)
    Other,
};

struct Inspected {
    Kind kind = Kind::Other;
    bool link = false;     // `path` itself is a symbolic link
    std::string resolved;  // the file the path leads to (`path` unless it is a link)
    std::string failure;   // why the file system could not say, when kind is Other
};

Inspected Inspect(const std::string& path);

// Makes `name` the file removed on an interruption ("" for none).
void SetInterruptedFileName(const std::string& name);

}  // namespace output_os

}  // namespace tools_common
