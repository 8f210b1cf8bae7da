// The simulated scanner driver: asks the callback it was given (the filter, or the
// application when the filter takes no part) for a stream, writes the bitmap file into it in
// chunks with a progress message after each, and ends with the end-of-stream message.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wia_api.h"

struct DriverRun {
    HRESULT hr = S_OK;       // first failure, or S_OK
    std::string failedStep;  // what failed
    bool skipped = false;    // the callback asked to skip the item
};

// `file` holds `fileBytes` bytes (the mapped input).
DriverRun RunScanDriver(IWiaTransferCallback* callback, const uint8_t* file, size_t fileBytes,
                        size_t chunkBytes, const std::wstring& itemName,
                        const std::wstring& fullItemName);
