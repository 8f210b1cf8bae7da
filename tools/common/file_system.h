// The file system calls under the tools' file streams: a read-only view of a whole file
// mapped into memory, and a file written at given offsets. file_system_posix.cpp (mmap,
// pwrite, ftruncate) on the host, file_system_windows.cpp (the kernel's file and mapping
// calls) on Windows. Failures come back as HRESULTs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/com_api.h"

namespace tool_files::os {

// The whole file mapped read-only; `data` null for an empty file.
struct View {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
};

HRESULT MapFile(const std::string& path, View* view);
void Unmap(const View& view);

// An open file: a descriptor on the host, a HANDLE on Windows.
using Handle = intptr_t;
constexpr Handle kNoFile = -1;  // also INVALID_HANDLE_VALUE's value

// Creates (or empties) `path` for writing.
HRESULT Create(const std::string& path, Handle* file);
// Writes all `count` bytes at `offset`; STG_E_MEDIUMFULL when the file takes no more.
HRESULT WriteAt(Handle file, uint64_t offset, const uint8_t* bytes, size_t count);
// Makes the file `size` bytes long.
HRESULT Truncate(Handle file, uint64_t size);
HRESULT Close(Handle file);

}  // namespace tool_files::os
