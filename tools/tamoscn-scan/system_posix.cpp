/*
 * Implements the system layer with the POSIX loader, terminal and environment calls and the host
 * text helpers. A Module owns at most one library handle: Load drops the previous one first, and
 * destruction closes the last.
 */
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/host/wide_text.h"
#include "tools/tamoscn-scan/system.h"

namespace scan_system {

Module::~Module() {
    Unload();
}

bool Module::Load(const std::filesystem::path& file, std::string* error) {
    Unload();
    // A path with a slash, so that dlopen does not search the library path.
    const std::string name = file.has_parent_path() ? file.string() : "./" + file.string();
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the module's symbols away from libraries loaded later.
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_ && error)
        *error = dlerror();
    return handle_ != nullptr;
}

void* Module::Symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

void Module::Unload() {
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
}

bool StdoutIsTerminal() {
    return isatty(STDOUT_FILENO) != 0;
}

std::wstring Widen(const std::string& text) {
    return host_text::FromUtf8(text);
}
std::string Narrow(const std::wstring& text) {
    return host_text::ToUtf8(text);
}

std::filesystem::path FileSystemPath(const std::wstring& platformPath) {
    return host_text::ToHostPath(platformPath.c_str());
}

bool RedirectCommonAppData(const std::string& folder) {
    // The 1 replaces a value already in the environment.
    return setenv("TAMOSCN_HOST_COMMON_APPDATA", folder.c_str(), 1) == 0;
}

}  // namespace scan_system
