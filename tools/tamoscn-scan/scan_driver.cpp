#include "tools/tamoscn-scan/scan_driver.h"

#include <algorithm>

#include "platform/bstr.h"
#include "platform/com_ptr.h"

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
    ComPtr<IStream> stream;
    HRESULT hr = callback->GetNextStream(0, name.get(), fullName.get(), stream.put());
    if (hr == S_FALSE || hr == WIA_STATUS_SKIP_ITEM) {
        run.skipped = true;
        return run;
    }
    if (FAILED(hr) || !stream) {
        run.hr = FAILED(hr) ? hr : E_POINTER;
        run.failedStep = "GetNextStream";
        return run;
    }

    size_t written = 0;
    while (written < fileBytes) {
        const size_t piece = std::min(chunkBytes, fileBytes - written);
        hr = stream->Write(file + written, static_cast<ULONG>(piece), nullptr);
        if (FAILED(hr)) {
            run.hr = hr;
            run.failedStep = "IStream::Write";
            return run;
        }
        written += piece;
        WiaTransferParams status = {};
        status.lMessage = WIA_TRANSFER_MSG_STATUS;
        status.lPercentComplete = static_cast<LONG>(written * 100 / fileBytes);
        status.ulTransferredBytes = written;
        status.hrErrorStatus = S_OK;
        hr = callback->TransferCallback(0, &status);
        if (hr != S_OK) {  // a driver stops the image at anything but S_OK
            run.hr = FAILED(hr) ? hr : S_OK;
            run.failedStep = "TransferCallback (progress)";
            return run;
        }
    }
    WiaTransferParams end = {};
    end.lMessage = WIA_TRANSFER_MSG_END_OF_STREAM;
    end.lPercentComplete = 100;
    end.ulTransferredBytes = written;
    end.hrErrorStatus = S_OK;
    hr = callback->TransferCallback(0, &end);
    if (FAILED(hr)) {
        run.hr = hr;
        run.failedStep = "TransferCallback (end of stream)";
    }
    return run;
}
