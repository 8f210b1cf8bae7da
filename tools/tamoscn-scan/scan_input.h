// tamoscn-scan's input: the page file (a bitmap file, or one of another registered form) mapped
// read-only for the whole run (a stream on the file, tools/common/file_streams.h), as a driver
// holds the page it sends: the tool reads no copy of it into memory of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com_ptr.h"
#include "tools/tamoscn-scan/options.h"

struct ScanInput {
    ComPtr<IStream> file;  // holds the mapping
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool bitmapFile = false;  // it starts as a bitmap file ("BM"), its headers checked
};

// Whether `file` starts as a bitmap file does ("BM").
bool IsBitmapFile(const uint8_t* file, size_t size);

// The input opened and checked before anything is loaded; else 1, said why.
int OpenInput(const ScanOptions& options, ScanInput* input);
