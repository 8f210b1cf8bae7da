// What the tool needs of the operating system beyond COM: loading the module the way the
// service does, the console, paths and text. system_windows.cpp / system_posix.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/com_api.h"

namespace scan_system {

class Module {
  public:
    Module() = default;
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // LoadLibraryW on Windows, dlopen on the host; false with a reason when it fails.
    bool Load(const std::filesystem::path& file, std::string* error);
    void* Symbol(const char* name) const;
    void Unload();

  private:
    void* handle_ = nullptr;
};

// A whole file mapped read-only, as a driver holds the page it sends: no copy of it is read
// into memory of the tool's own. An empty file maps to no bytes.
class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False with a reason when the file cannot be opened or mapped.
    bool Open(const std::string& path, std::string* error);
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    void Close();

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    void* mapping_ = nullptr;  // Windows: the mapping object's handle
};

bool StdoutIsTerminal();

// UTF-8 (ASCII) text and wide text.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

// A path as the platform layer spells it (backslashes on the host too, where the host's
// stand-ins read them as '/') turned into one the file system takes.
std::filesystem::path FileSystemPath(const std::wstring& platformPath);

// Points the host stand-in's common application-data folder at `folder`. Windows: the
// module reads the platform's own folder whatever the tool says, so this returns false.
bool RedirectCommonAppData(const std::string& folder);

}  // namespace scan_system
