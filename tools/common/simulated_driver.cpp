// The simulated driver's transfer loop (see simulated_driver.h).
#include "tools/common/simulated_driver.h"

#include <algorithm>

#include "platform/bstr.h"
#include "platform/com_ptr.h"

namespace simulated {

LONG TransferPercent(size_t done, size_t total) {
    return total == 0 ? 100 : static_cast<LONG>(done * 100 / total);
}

TransferRecord RunDriverTransfer(IWiaTransferCallback* callback, const uint8_t* file,
                                 size_t fileBytes, const DriverOptions& steps) {
    TransferRecord record;
    Bstr itemName(steps.itemName.c_str());
    Bstr fullItemName(steps.fullItemName.c_str());
    record.namesRefused = !itemName || !fullItemName;
    if (record.namesRefused && steps.stopWithoutNames)
        return record;
    ComPtr<IStream> stream;
    record.getNextStream =
        callback->GetNextStream(0, itemName.get(), fullItemName.get(), stream.put());
    record.gotStream = static_cast<bool>(stream);
    if (record.getNextStream != S_OK || !stream)
        return record;  // skipped or refused

    const size_t chunk = std::max<size_t>(steps.chunkBytes, 1);
    size_t written = 0;
    while (written < fileBytes) {
        const size_t piece = std::min(chunk, fileBytes - written);
        ULONG count = 0;
        const HRESULT hr = stream->Write(file + written, static_cast<ULONG>(piece), &count);
        if (FAILED(hr)) {
            record.writeFailure = hr;
            if (!steps.endAfterWriteFailure)
                return record;
            break;
        }
        written += piece;
        WiaTransferParams progress = {};
        progress.lMessage = WIA_TRANSFER_MSG_STATUS;
        progress.lPercentComplete = TransferPercent(written, fileBytes);
        progress.ulTransferredBytes = written;
        progress.hrErrorStatus = S_OK;
        const HRESULT answer = callback->TransferCallback(0, &progress);
        record.statusAnswers.push_back(answer);
        if (steps.stopOnNonOk && answer != S_OK)
            return record;
    }
    if (steps.skipEndOfStream)
        return record;

    WiaTransferParams end = {};
    end.lMessage = WIA_TRANSFER_MSG_END_OF_STREAM;
    end.lPercentComplete = 100;
    end.ulTransferredBytes = written;
    end.hrErrorStatus = FAILED(record.writeFailure) ? record.writeFailure : steps.endStatus;
    record.endOfStreamSent = true;
    record.endOfStreamAnswer = callback->TransferCallback(0, &end);
    return record;  // the stream is released here, after the end of stream
}

TransferRecord RunDriverTransfer(IWiaTransferCallback* callback, const std::vector<uint8_t>& file,
                                 const DriverOptions& options) {
    return RunDriverTransfer(callback, file.data(), file.size(), options);
}

}  // namespace simulated
