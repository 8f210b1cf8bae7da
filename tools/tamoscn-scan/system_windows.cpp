/*
 * Implements the system layer with Win32 calls. Module keeps its library handle as void* and casts
 * it back to HMODULE for symbol lookup and release. The text conversions call the API twice, first
 * to measure and then to fill a string of that size.
 */
#include "tools/tamoscn-scan/system.h"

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
    // MultiByteToWideChar fails on a length of zero, so empty text is answered first.
    if (text.empty())
        return std::wstring();
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty())
        return std::string();
    // Given an explicit length, the call counts no terminator: the single character U+00E9
    // measures 2 bytes, and the string is made exactly that long.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        length, nullptr, nullptr);
    return narrow;
}

std::filesystem::path FileSystemPath(const std::wstring& platformPath) {
    return platformPath;
}

bool RedirectCommonAppData(const std::string&) {
    return false;
}

}  // namespace scan_system
