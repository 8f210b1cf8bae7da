// tamoscn-scan's input: the bitmap file mapped read-only for the whole run (a stream on the
// file, tools/common/file_streams.h), as a driver holds the page it sends: the tool reads no
// copy of it into memory of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com_ptr.h"
#include "tools/tamoscn-scan/options.h"

struct ScanInput {
    ComPtr<IStream> file;  // holds the mapping
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The input opened and checked before anything is loaded; else 1, said why.
int OpenInput(const ScanOptions& options, ScanInput* input);
