// The simulated scanner driver's side of one image transfer, as tamoscn-scan and the tests
// (tests/doubles) run it: asks the callback (the filter, or the application when the filter takes
// no part) for a stream, writes the bitmap file through it in chunks with a progress message after
// each (WIA_TRANSFER_MSG_STATUS, percent, bytes so far), sends the end-of-stream message last
// and releases the stream, recording what every call answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wia_api.h"

namespace simulated {

// The percent a progress message tells after `done` of `total` bytes (100 for an empty file).
LONG TransferPercent(size_t done, size_t total);

struct DriverOptions {
    size_t chunkBytes = 64 * 1024;  // 0 counts as 1
    std::wstring itemName = L"Flatbed";
    std::wstring fullItemName = L"0000\\Root\\Flatbed";
    // Stop the image (no further writes or messages) after a progress answer that is not
    // S_OK, as a driver that honours a cancel does.
    bool stopOnNonOk = false;
    // Send no end-of-stream message (a transfer broken off by the driver).
    bool skipEndOfStream = false;
    // After a failing Write: true, send the end-of-stream message with that failure as its
    // status; false, stop there.
    bool endAfterWriteFailure = true;
    // The end-of-stream message's status when no Write failed: a device error (a paper jam)
    // that the driver reports with the data it did write.
    HRESULT endStatus = S_OK;
    // A name the allocator refuses: true, no transfer at all (the record tells it); false, the
    // name goes as null, which the filter must take.
    bool stopWithoutNames = false;
    // Keep the running count in one status record, as some drivers do, and write until that
    // count reaches the file's size (bounded: a callback that rewrote the count would keep it
    // writing, and the record then tells it).
    bool countInRecord = false;
};

struct TransferRecord {
    bool namesRefused = false;       // a name could not be allocated
    HRESULT getNextStream = E_FAIL;  // what the callback's GetNextStream answered
    bool gotStream = false;
    HRESULT writeFailure = S_OK;  // the first failing Write, if any
    std::vector<HRESULT> statusAnswers;
    bool endOfStreamSent = false;
    HRESULT endOfStreamAnswer = E_FAIL;
    // Calls of TransferCallback after which the driver's record was not byte for byte as the
    // driver passed it (the callback's record is the driver's [in] argument).
    int recordsRewritten = 0;
    // With countInRecord: the writes ended at the bound, the count never reaching the size.
    bool countNeverReached = false;
};

// Writes only when GetNextStream answered S_OK with a stream (anything else is a skip or a
// refusal, told in the record).
TransferRecord RunDriverTransfer(IWiaTransferCallback* callback, const uint8_t* file,
                                 size_t fileBytes, const DriverOptions& options);
TransferRecord RunDriverTransfer(IWiaTransferCallback* callback, const std::vector<uint8_t>& file,
                                 const DriverOptions& options = DriverOptions());

}  // namespace simulated
