// The file system calls of tamoscn-adjust on Windows (see file_system.h).
#include "tools/common/file_system.h"

namespace tool_files::os {

namespace {

// Must run straight after the failing call, before another call replaces the thread's error code.
// A code of 0 would convert to S_OK and hide the failure, so it becomes E_FAIL.
HRESULT LastError() {
    const DWORD code = GetLastError();
    return code != 0 ? HRESULT_FROM_WIN32(code) : E_FAIL;
}

HANDLE Native(Handle file) {
    return reinterpret_cast<HANDLE>(file);
}

}  // namespace

HRESULT MapFile(const std::string& path, View* view) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastError();
    LARGE_INTEGER size;
    HRESULT hr = GetFileSizeEx(file, &size) ? S_OK : LastError();
    // CreateFileMappingA fails on a file of length zero, so an empty file keeps null data and
    // still succeeds.
    if (SUCCEEDED(hr) && size.QuadPart > 0) {
        HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!mapping) {
            hr = LastError();
        } else {
            void* at = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            // The error is read here because the CloseHandle below could change it.
            hr = at ? S_OK : LastError();
            view->data = static_cast<const uint8_t*>(at);
            CloseHandle(mapping);  // the view keeps the mapping
        }
    }
    if (SUCCEEDED(hr))
        view->size = static_cast<uint64_t>(size.QuadPart);
    CloseHandle(file);
    return hr;
}

void Unmap(const View& view) {
    if (view.data)
        UnmapViewOfFile(view.data);
}

HRESULT Create(const std::string& path, Handle* file) {
    // Share mode 0: nobody else can open the file until this handle is closed.
    const HANDLE created = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    *file = reinterpret_cast<Handle>(created);
    return created == INVALID_HANDLE_VALUE ? LastError() : S_OK;
}

HRESULT WriteAt(Handle handle, uint64_t offset, const uint8_t* bytes, size_t count) {
    const HANDLE file = Native(handle);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    // The offset is set once, since each WriteFile moves the file pointer on by what it wrote.
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return LastError();
    while (count > 0) {
        // WriteFile counts in a DWORD, so a larger size_t goes out in pieces of at most 1 GiB: 2.5
        // GiB takes 1, 1 and 0.5.
        const DWORD want = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
        DWORD done = 0;
        if (!WriteFile(file, bytes, want, &done, nullptr))
            return LastError();
        if (done == 0)
            return STG_E_MEDIUMFULL;
        bytes += done;
        count -= done;
    }
    return S_OK;
}

HRESULT Truncate(Handle handle, uint64_t size) {
    const HANDLE file = Native(handle);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts or extends at the file pointer, so the pointer has to move first. WriteAt
    // sets its own position and is not disturbed by this.
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
        return LastError();
    return S_OK;
}

HRESULT Close(Handle file) {
    return CloseHandle(Native(file)) ? S_OK : LastError();
}

}  // namespace tool_files::os
