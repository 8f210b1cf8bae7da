/*
 * Runs one simulated transfer and reduces the record of it to a single outcome. The checks follow
 * the order of a transfer, so the step that stopped it is the one reported. A run that passes them
 * all keeps S_OK and an empty failedStep.
 */
#include "tools/tamoscn-scan/scan_driver.h"

#include "platform/bstr.h"
#include "tools/common/simulated_driver.h"

DriverRun RunScanDriver(IWiaTransferCallback* callback, const uint8_t* file, size_t fileBytes,
                        size_t chunkBytes, const std::wstring& itemName,
                        const std::wstring& fullItemName) {
    DriverRun run;
    Bstr name(itemName.c_str());
    Bstr fullName(fullItemName.c_str());
    if (!name || !fullName) {
        run.hr = E_OUTOFMEMORY;
        run.failedStep = "SysAllocString";
        return run;
    }
    simulated::TransferSteps steps;
    steps.chunkBytes = chunkBytes;
    steps.stopOnNonOk = true;            // a driver stops the image at anything but S_OK
    steps.endAfterWriteFailure = false;  // and at a failing write
    const simulated::TransferRecord record =
        simulated::DriveTransfer(callback, name.get(), fullName.get(), file, fileBytes, steps);

    const HRESULT asked = record.getNextStream;
    if (asked == S_FALSE || asked == WIA_STATUS_SKIP_ITEM) {
        run.skipped = true;
    } else if (asked != S_OK || !record.gotStream) {
        // A success code other than S_OK, or S_OK with no stream, has no failure code to pass on,
        // so E_POINTER is reported.
        run.hr = FAILED(asked) ? asked : E_POINTER;
        run.failedStep = "GetNextStream";
    } else if (FAILED(record.writeFailure)) {
        run.hr = record.writeFailure;
        run.failedStep = "IStream::Write";
    } else if (!record.endOfStreamSent) {
        const HRESULT progress = record.statusAnswers.back();
        // An answer such as S_FALSE stops the image without being a failure: hr is then S_OK and
        // only failedStep tells that the transfer ended early.
        run.hr = FAILED(progress) ? progress : S_OK;
        run.failedStep = "TransferCallback (progress)";
    } else if (FAILED(record.endOfStreamAnswer)) {
        run.hr = record.endOfStreamAnswer;
        run.failedStep = "TransferCallback (end of stream)";
    }
    return run;
}
