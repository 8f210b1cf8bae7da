#include "tools/tamoscn-scan/system.h"

namespace scan_system {

Module::~Module() {
    Unload();
}

bool Module::Load(const std::filesystem::path& file, std::string* error) {
    Unload();
    HMODULE module = LoadLibraryW(std::filesystem::absolute(file).wstring().c_str());
    if (!module && error)
        *error = "LoadLibraryW failed, error " + std::to_string(GetLastError());
    handle_ = module;
    return module != nullptr;
}

void* Module::Symbol(const char* name) const {
    return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name))
                   : nullptr;
}

void Module::Unload() {
    if (handle_)
        FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

MappedFile::~MappedFile() {
    Close();
}

bool MappedFile::Open(const std::string& path, std::string* error) {
    Close();
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = "CreateFileW failed, error " + std::to_string(GetLastError());
        return false;
    }
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file, &length)) {
        *error = "GetFileSizeEx failed, error " + std::to_string(GetLastError());
        CloseHandle(file);
        return false;
    }
    size_ = static_cast<size_t>(length.QuadPart);
    if (size_ > 0) {
        mapping_ = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        const void* view = mapping_ ? MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (!view) {
            *error = "mapping the file failed, error " + std::to_string(GetLastError());
            CloseHandle(file);
            Close();
            return false;
        }
        data_ = static_cast<const uint8_t*>(view);
    }
    CloseHandle(file);  // the mapping keeps the file
    return true;
}

void MappedFile::Close() {
    if (data_)
        UnmapViewOfFile(data_);
    if (mapping_)
        CloseHandle(mapping_);
    data_ = nullptr;
    mapping_ = nullptr;
    size_ = 0;
}

bool StdoutIsTerminal() {
    // Only a console answers GetConsoleMode: _isatty also says yes for the NUL device and, under
    // Wine, for /dev/null (character devices), and a progress bar redrawn there for every
    // message costs more than the acquisition.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::wstring Widen(const std::string& text) {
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
