/*
 * Copies the DLL beside the test program into throwaway folders, loads it and looks up its entry
 * points, and writes or deletes its ini file. StageModule records each root in g_stagedRoots,
 * which RemoveStagedModules later walks and clears; a copy has to be unloaded before that, as
 * Windows does not delete a DLL that is still loaded. The ini functions build on ConfigFolder,
 * whose empty result makes WriteConfigValue and RemoveConfig stop before they touch the disk.
 */
#include "tests/windows/loaded_module.h"

#include "platform/shell_api.h"
#include "tools/common/tool_text.h"

namespace dll_tests {

namespace {

std::vector<std::wstring> g_stagedRoots;

// Cuts at the last backslash and drops it: C:\a\b.dll gives C:\a, and a path without a backslash
// gives an empty string.
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Creates every folder along `path` (which names a folder).
void CreateFolders(const std::wstring& path) {
    // Index 3 is past the drive root: for C:\a\b the first hit is the backslash at 4, which
    // creates C:\a. The last folder has no backslash after it and is created below. Results are
    // ignored, since an existing folder fails too.
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // A listing contains both names; following them would enter this folder again or climb
            // into its parent.
            if (name == L"." || name == L"..")
                continue;
            const std::wstring full = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(search, &found));
        // An open search keeps the folder in use, so it ends before the folder is removed.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

std::wstring ConfigFolder(const std::wstring& variant) {
    WCHAR folder[MAX_PATH] = {};
    if (FAILED(
            SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return std::wstring();
    return std::wstring(folder) + L"\\Tamo\\TamoScn_" + variant;
}

}  // namespace

std::wstring ProgramFolder() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return FolderOf(path);
}

std::wstring StageModule(const std::wstring& subfolders) {
    static int counter = 0;
    WCHAR temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring root = temp;
    if (!root.empty() && root.back() == L'\\')
        root.pop_back();
    root += L"\\tamoscn-dll-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    // Recorded before anything is created, so that a failed copy is cleaned up too.
    g_stagedRoots.push_back(root);
    const std::wstring folder = subfolders.empty() ? root : root + L"\\" + subfolders;
    CreateFolders(folder);
    const std::wstring target = folder + L"\\TAMOSCN_ImageFilter.dll";
    const std::wstring source = ProgramFolder() + L"\\TAMOSCN_ImageFilter.dll";
    if (!CopyFileW(source.c_str(), target.c_str(), FALSE))
        return std::wstring();
    return target;
}

void RemoveStagedModules() {
    for (const std::wstring& root : g_stagedRoots)
        RemoveTree(root);
    g_stagedRoots.clear();
}

LoadedModule::LoadedModule(const std::wstring& path) {
    module_ = LoadLibraryW(path.c_str());
    // After a failed load the three pointers stay null, which ok() reports; a missing export
    // leaves its own pointer null.
    if (!module_)
        return;
    getClassObject = reinterpret_cast<GetClassObjectFn>(Export("DllGetClassObject"));
    canUnloadNow = reinterpret_cast<CanUnloadNowFn>(Export("DllCanUnloadNow"));
    dllMain = reinterpret_cast<DllMainFn>(Export("DllMain"));
}

// Through the generic function type, which converts to any other without a warning.
void (*LoadedModule::Export(const char* name) const)() {
    return reinterpret_cast<void (*)()>(GetProcAddress(module_, name));
}

LoadedModule::~LoadedModule() {
    if (module_)
        FreeLibrary(module_);
}

std::wstring ConfigFilePath(const std::wstring& variant) {
    return ConfigFolder(variant) + L"\\TAMOSCN_ConfigMain.ini";
}

bool WriteConfigValue(const std::wstring& variant, const std::wstring& section,
                      const std::wstring& key, const std::wstring& value) {
    const std::wstring folder = ConfigFolder(variant);
    if (folder.empty())
        return false;
    // WritePrivateProfileStringW creates a missing file but not the folders above it.
    CreateFolders(folder);
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(),
                                      ConfigFilePath(variant).c_str()) != FALSE;
}

bool WriteFilterClassId(const std::wstring& variant, const std::wstring& text) {
    return WriteConfigValue(variant, L"General", L"CLSIDImageFilter", text);
}

void RemoveConfig(const std::wstring& variant) {
    const std::wstring folder = ConfigFolder(variant);
    if (folder.empty())
        return;
    DeleteFileW((folder + L"\\TAMOSCN_ConfigMain.ini").c_str());
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW(FolderOf(folder).c_str());  // \Tamo, when nothing else is in it
}

std::wstring ClassIdText(const GUID& id) {
    const std::string text = tools_common::GuidText(id);
    return std::wstring(text.begin(), text.end());  // hex digits and dashes: ASCII
}

}  // namespace dll_tests
