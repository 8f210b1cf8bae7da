// The scanner driver's side of one image transfer, for tests: the simulated driver's transfer
// (tools/common/simulated_driver.h) with the item names and the breaks a test chooses. After a
// failing Write it still sends the end-of-stream message, with that failure as its status.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wia_api.h"
#include "tools/common/simulated_driver.h"

struct DriverOptions {
    size_t chunkBytes = 64 * 1024;
    std::wstring itemName = L"Flatbed";
    std::wstring fullItemName = L"0000\\Root\\Flatbed";
    // Stop the image (no further writes or messages) after a progress answer that is not
    // S_OK, as a driver that honours a cancel does.
    bool stopOnNonOk = false;
    // Send no end-of-stream message (a transfer broken off by the driver).
    bool skipEndOfStream = false;
    // The end of stream's status when no Write failed (a paper jam: the data written stays).
    HRESULT endStatus = S_OK;
};

// What every call answered (see tools/common/simulated_driver.h).
using DriverResult = simulated::TransferRecord;

DriverResult RunDriverTransfer(IWiaTransferCallback* callback, const std::vector<uint8_t>& file,
                               const DriverOptions& options = DriverOptions());
