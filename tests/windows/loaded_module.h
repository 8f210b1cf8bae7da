// Windows-only helpers of the integration tests: the real module copied into folders of a
// test's own and loaded the way the COM run time loads it, and the package's configuration
// files written where the platform keeps them (and removed afterwards).
#pragma once

#include <string>
#include <vector>

#include "platform/com_api.h"

namespace dll_tests {

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();
using DllMainFn = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

// The folder (no trailing backslash) that the test program runs from; the build puts a copy
// of the module beside it.
std::wstring ProgramFolder();

// Copies the module into <temp>\tamoscn-dll-<process>\<unique>\<subfolders>\ and returns
// the copy's full path. `subfolders` may be empty or hold backslash-separated names.
std::wstring StageModule(const std::wstring& subfolders);

// Removes every folder StageModule made in this process.
void RemoveStagedModules();

// A module loaded with LoadLibraryW and its entry points found with GetProcAddress.
class LoadedModule {
  public:
    explicit LoadedModule(const std::wstring& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool ok() const { return module_ && getClassObject && canUnloadNow && dllMain; }
    HMODULE handle() const { return module_; }

    GetClassObjectFn getClassObject = nullptr;
    CanUnloadNowFn canUnloadNow = nullptr;
    DllMainFn dllMain = nullptr;

  private:
    void (*Export(const char* name) const)();
    HMODULE module_ = nullptr;
};

// The configuration file of a variant ("USB" or "NET") under the common application-data
// folder.
std::wstring ConfigFilePath(const std::wstring& variant);

// Writes key=value into section `section` of the variant's file, creating its folders.
bool WriteConfigValue(const std::wstring& variant, const std::wstring& section,
                      const std::wstring& key, const std::wstring& value);
// The usual configuration: [General] CLSIDImageFilter=<text>.
bool WriteFilterClassId(const std::wstring& variant, const std::wstring& text);
// Deletes the variant's file (and its folders when empty).
void RemoveConfig(const std::wstring& variant);

// "A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6" for a GUID, without braces.
std::wstring ClassIdText(const GUID& id);

}  // namespace dll_tests
