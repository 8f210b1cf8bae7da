// What the tool needs of the operating system beyond COM: loading the module the way the
// service does, the console, paths and text. system_windows.cpp / system_posix.cpp.
#pragma once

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
