#include "tools/tamoscn-scan/system.h"

#include "tools/common/windows_text.h"

namespace scan_system {

Module::~Module() {
    Unload();
}

bool Module::Load(const std::filesystem::path& file, std::string* error) {
    Unload();
    // An absolute path makes LoadLibraryW open that very file rather than search for the name.
    HMODULE module = LoadLibraryW(std::filesystem::absolute(file).wstring().c_str());
    if (!module && error)
        *error = "LoadLibraryW failed, error " + std::to_string(GetLastError());
    handle_ = module;
    return module != nullptr;
}

void* Module::Symbol(const char* name) const {
    // The address is good only while this module stays loaded; Unload, or another Load, ends that.
    return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name))
                   : nullptr;
}

void Module::Unload() {
    if (handle_)
        FreeLibrary(static_cast<HMODULE>(handle_));
    // Clearing the handle keeps the destructor from freeing the module a second time after an
    // explicit Unload.
    handle_ = nullptr;
}

bool StdoutIsTerminal() {
    // Only a console answers GetConsoleMode: _isatty also says yes for the NUL device and, under
    // Wine, for /dev/null (character devices), and a progress bar redrawn there for every
    // message costs more than the acquisition.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::wstring Widen(const std::string& text) {
    return tools_common::WideFromUtf8(text);
}

std::string Narrow(const std::wstring& text) {
    return tools_common::Utf8FromWide(text);
}

std::filesystem::path FileSystemPath(const std::wstring& platformPath) {
    return platformPath;
}

bool RedirectCommonAppData(const std::string&) {
    return false;
}

}  // namespace scan_system
