// The scanner driver's side of one image transfer, for tests: asks the filter (or any
// IWiaTransferCallback) for a stream, writes a bitmap file through it in chunks with a
// progress message after each (WIA_TRANSFER_MSG_STATUS, percent, bytes so far), sends the
// end-of-stream message last and releases the stream, recording what every call answered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wia_api.h"

struct DriverOptions {
    size_t chunkBytes = 64 * 1024;
    std::wstring itemName = L"Flatbed";
    std::wstring fullItemName = L"0000\\Root\\Flatbed";
    // Stop the image (no further writes or messages) after a progress answer that is not
    // S_OK, as a driver that honours a cancel does.
    bool stopOnNonOk = false;
    // Send no end-of-stream message (a transfer broken off by the driver).
    bool skipEndOfStream = false;
};

struct DriverResult {
    HRESULT getNextStream = E_FAIL;  // what the callback's GetNextStream answered
    bool gotStream = false;
    HRESULT writeFailure = S_OK;  // the first failing Write, if any
    std::vector<HRESULT> statusAnswers;
    bool endOfStreamSent = false;
    HRESULT endOfStreamAnswer = E_FAIL;
};

DriverResult RunDriverTransfer(IWiaTransferCallback* callback, const std::vector<uint8_t>& file,
                               const DriverOptions& options = DriverOptions());
