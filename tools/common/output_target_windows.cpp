// The file system's answers for output_target.h on Windows: the file's attributes, its type
// and final path through a handle opened for no access (which neither blocks on a pipe nor
// starts a device); the console's control handler for Ctrl+C, Ctrl+Break and closing.
#include <windows.h>

#include <atomic>
#include <cwchar>

#include "tools/common/output_target.h"
#include "tools/common/windows_text.h"

namespace tools_common {

namespace {

std::string ErrorText(DWORD code) {
    if (code == ERROR_ACCESS_DENIED)
        return "access denied";
    return "error " + std::to_string(code);
}

// "\\?\C:\x" as C:\x, "\\?\UNC\host\share" as \\host\share.
std::wstring WithoutPrefix(const std::wstring& path) {
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        return L"\\\\" + path.substr(8);
    if (path.compare(0, 4, L"\\\\?\\") == 0)
        return path.substr(4);
    return path;
}

wchar_t g_interruptedFile[32768];
std::atomic<bool> g_haveInterruptedFile{false};

BOOL WINAPI RemoveInterruptedFile(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        if (g_haveInterruptedFile.load())
            DeleteFileW(g_interruptedFile);
    }
    return FALSE;  // the tool then ends as it would have
}

}  // namespace

namespace output_os {

Inspected Inspect(const std::string& path) {
    Inspected found;
    found.resolved = path;
    const std::wstring wide = WideFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            found.kind = Kind::Missing;
            return found;
        }
        // A device or pipe has no attributes to give (Wine answers so): its handle tells.
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        found.kind = Kind::Folder;
        return found;
    }
    const HANDLE file =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            found.kind = Kind::Missing;
        else
            found.failure = ErrorText(code);
        return found;
    }
    switch (GetFileType(file)) {
        case FILE_TYPE_DISK: {
            BY_HANDLE_FILE_INFORMATION information;
            const bool folder = GetFileInformationByHandle(file, &information) &&
                                (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
            found.kind = folder ? Kind::Folder : Kind::Regular;
            break;
        }
        case FILE_TYPE_CHAR:
            found.kind = Kind::CharacterDevice;
            break;
        case FILE_TYPE_PIPE:
            found.kind = Kind::Fifo;
            break;
        default:
            found.kind = Kind::Other;
            break;
    }
    // A link (a reparse point on Windows; a host link under Wine) leads to its final path.
    wchar_t finalPath[32768];
    const DWORD length = GetFinalPathNameByHandleW(file, finalPath, 32768, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    if (length > 0 && length < 32768) {
        const std::wstring resolved = WithoutPrefix(finalPath);
        const std::wstring full = [&] {
            wchar_t buffer[32768];
            const DWORD n = GetFullPathNameW(wide.c_str(), 32768, buffer, nullptr);
            return n > 0 && n < 32768 ? std::wstring(buffer) : wide;
        }();
        found.link = _wcsicmp(resolved.c_str(), full.c_str()) != 0;
        if (found.link)
            found.resolved = Utf8FromWide(resolved);
    }
    return found;
}

void SetInterruptedFileName(const std::string& name) {
    static const bool installed = SetConsoleCtrlHandler(RemoveInterruptedFile, TRUE) != 0;
    (void)installed;
    g_haveInterruptedFile.store(false);
    const std::wstring wide = WideFromUtf8(name);
    if (wide.empty() || wide.size() >= 32768)
        return;
    std::wmemcpy(g_interruptedFile, wide.c_str(), wide.size() + 1);
    g_haveInterruptedFile.store(true);
}

}  // namespace output_os

bool ReplaceFileWith(const std::string& temporary, const std::string& target) {
    return MoveFileExW(WideFromUtf8(temporary).c_str(), WideFromUtf8(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING) != 0;
}

void RemoveFile(const std::string& path) {
    DeleteFileW(WideFromUtf8(path).c_str());
}

}  // namespace tools_common
