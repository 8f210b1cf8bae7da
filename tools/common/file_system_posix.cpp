// The file system calls of tamoscn-adjust on the host (see file_system.h).
#include "tools/common/file_system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tool_files::os {

namespace {

// Folds errno into a few HRESULTs: a full disk and an exhausted quota both become
// STG_E_MEDIUMFULL, the code WriteAt also gives when pwrite takes nothing, and an unlisted errno
// becomes E_FAIL.
HRESULT FromErrno(int code) {
    switch (code) {
        case ENOSPC:
        case EDQUOT:
            return STG_E_MEDIUMFULL;
        case ENOENT:
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        case EACCES:
        case EPERM:
        case EROFS:
            return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        case ENOMEM:
            return E_OUTOFMEMORY;
        default:
            return E_FAIL;
    }
}

}  // namespace

HRESULT MapFile(const std::string& path, View* view) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FromErrno(errno);
    struct stat info;
    HRESULT hr = S_OK;
    if (::fstat(fd, &info) != 0)
        hr = FromErrno(errno);
    else if (!S_ISREG(info.st_mode))
        hr = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    // mmap refuses a length of zero, so an empty file skips it and succeeds with null data and
    // size 0.
    if (SUCCEEDED(hr) && info.st_size > 0) {
        int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
        flags |= MAP_POPULATE;  // the engine reads every page: fault them in at once
#endif
        void* at = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, flags, fd, 0);
        if (at == MAP_FAILED)
            hr = FromErrno(errno);
        else
            view->data = static_cast<const uint8_t*>(at);
    }
    // The size is stored only on success; a failed call leaves the view as it was passed in.
    if (SUCCEEDED(hr))
        view->size = static_cast<uint64_t>(info.st_size);
    ::close(fd);  // the mapping keeps the file
    return hr;
}

void Unmap(const View& view) {
    if (view.data)
        ::munmap(const_cast<uint8_t*>(view.data), static_cast<size_t>(view.size));
}

HRESULT Create(const std::string& path, Handle* file) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    *file = fd;
    // A failed open has just stored -1, which is kNoFile, in `*file`.
    return fd < 0 ? FromErrno(errno) : S_OK;
}

HRESULT WriteAt(Handle file, uint64_t offset, const uint8_t* bytes, size_t count) {
    // pwrite may take fewer bytes than asked: if 6 of 10 go out, the next round writes the other 4
    // at offset + 6.
    while (count > 0) {
        const ssize_t done =
            ::pwrite(static_cast<int>(file), bytes, count, static_cast<off_t>(offset));
        if (done < 0) {
            // A signal came before anything was written, so the same piece is tried again.
            if (errno == EINTR)
                continue;
            return FromErrno(errno);
        }
        // Without this, a call that takes nothing and reports no error would repeat forever.
        if (done == 0)
            return STG_E_MEDIUMFULL;
        bytes += done;
        offset += static_cast<uint64_t>(done);
        count -= static_cast<size_t>(done);
    }
    return S_OK;
}

HRESULT Truncate(Handle file, uint64_t size) {
    // ftruncate lengthens as well as cuts; added bytes read as zeros.
    return ::ftruncate(static_cast<int>(file), static_cast<off_t>(size)) == 0 ? S_OK
                                                                              : FromErrno(errno);
}

HRESULT Close(Handle file) {
    return ::close(static_cast<int>(file)) == 0 ? S_OK : FromErrno(errno);
}

}  // namespace tool_files::os
