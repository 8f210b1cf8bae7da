// The platform's declarations first: glibc's fcntl.h defines LOCK_WRITE as a macro, which
// would break the enumeration of the same name.
#include "tools/tamoscn-scan/system.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/wide_text.h"

namespace scan_system {

Module::~Module() {
    Unload();
}

bool Module::Load(const std::filesystem::path& file, std::string* error) {
    Unload();
    // A path with a slash, so that dlopen does not search the library path.
    const std::string name = file.has_parent_path() ? file.string() : "./" + file.string();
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

MappedFile::~MappedFile() {
    Close();
}

bool MappedFile::Open(const std::string& path, std::string* error) {
    Close();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = fstat(fd, &info) != 0 ? std::strerror(errno) : "not a regular file";
        close(fd);
        return false;
    }
    size_ = static_cast<size_t>(info.st_size);
    if (size_ > 0) {
        void* view = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (view == MAP_FAILED) {
            *error = std::strerror(errno);
            size_ = 0;
            close(fd);
            return false;
        }
        data_ = static_cast<const uint8_t*>(view);
    }
    close(fd);  // the mapping keeps the file
    return true;
}

void MappedFile::Close() {
    if (data_)
        munmap(const_cast<uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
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
    return setenv("TAMOSCN_HOST_COMMON_APPDATA", folder.c_str(), 1) == 0;
}

}  // namespace scan_system
