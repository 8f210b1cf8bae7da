// Host stand-in for the kernel's module path: the file of the shared object (or program)
// that contains the address given as the module handle, or of the main program for null.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/host/wide_text.h"
#include "platform/shell_api.h"

namespace {

std::string ModulePath(HMODULE module) {
    if (!module) {
        char buffer[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
    }
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(module), &info) || !info.dli_fname)
        return std::string();
    // dlopen keeps the name it was given; the platform answers with a full path.
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved))
        return resolved;
    return info.dli_fname;
}

}  // namespace

extern "C" DWORD GetModuleFileNameW(HMODULE module, LPWSTR filename, DWORD size) {
    if (!filename || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::string path = ModulePath(module);
    if (path.empty()) {
        filename[0] = L'\0';
        SetLastError(126 /* ERROR_MOD_NOT_FOUND */);
        return 0;
    }
    const std::wstring wide = host_text::FromUtf8(path);
    if (wide.size() >= size) {
        // Cut and terminated, the buffer's size returned, as the platform does.
        std::wmemcpy(filename, wide.data(), size - 1);
        filename[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::wmemcpy(filename, wide.data(), wide.size());
    filename[wide.size()] = L'\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
}
