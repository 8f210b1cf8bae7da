// The simulated driver's transfer loop (see simulated_driver.h).
#include "tools/common/simulated_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/bstr.h"
#include "platform/com_ptr.h"

namespace simulated {

// Division rounds down, so a non-empty file reaches 100 only with its last byte: 65536 of 65537
// gives 99.
LONG TransferPercent(size_t done, size_t total) {
    return total == 0 ? 100 : static_cast<LONG>(done * 100 / total);
}

// Sends `params` and counts in `record` whether the callback changed any of its bytes.
HRESULT SendMessage(IWiaTransferCallback* callback, WiaTransferParams* params,
                    TransferRecord* record) {
    unsigned char sent[sizeof(WiaTransferParams)];
    std::memcpy(sent, params, sizeof(sent));
    const HRESULT answer = callback->TransferCallback(0, params);
    if (std::memcmp(sent, params, sizeof(sent)) != 0)
        ++record->recordsRewritten;
    return answer;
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
    // The driver's own status record, zeroed whole (padding included) so that its bytes compare.
    WiaTransferParams progress;
    std::memset(&progress, 0, sizeof(progress));
    progress.lMessage = WIA_TRANSFER_MSG_STATUS;
    const size_t bound = 4 * (fileBytes / chunk + 1);
    for (size_t sent = 0;
         steps.countInRecord ? progress.ulTransferredBytes < fileBytes : written < fileBytes;
         ++sent) {
        if (sent == bound) {
            record.countNeverReached = true;
            break;
        }
        // Such a driver writes from where its record's count says it stands.
        if (steps.countInRecord)
            written =
                static_cast<size_t>(std::min<ULONG64>(progress.ulTransferredBytes, fileBytes));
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
        progress.lPercentComplete = TransferPercent(written, fileBytes);
        if (steps.countInRecord)
            progress.ulTransferredBytes += piece;
        else
            progress.ulTransferredBytes = written;
        progress.hrErrorStatus = S_OK;
        const HRESULT answer = SendMessage(callback, &progress, &record);
        record.statusAnswers.push_back(answer);
        if (steps.stopOnNonOk && answer != S_OK)
            return record;
    }
    if (steps.skipEndOfStream)
        return record;

    WiaTransferParams end;
    std::memset(&end, 0, sizeof(end));
    end.lMessage = WIA_TRANSFER_MSG_END_OF_STREAM;
    end.lPercentComplete = 100;
    end.ulTransferredBytes = written;
    end.hrErrorStatus = FAILED(record.writeFailure) ? record.writeFailure : steps.endStatus;
    record.endOfStreamSent = true;
    record.endOfStreamAnswer = SendMessage(callback, &end, &record);
    return record;  // the stream is released here, after the end of stream
}

TransferRecord RunDriverTransfer(IWiaTransferCallback* callback, const std::vector<uint8_t>& file,
                                 const DriverOptions& options) {
    return RunDriverTransfer(callback, file.data(), file.size(), options);
}

}  // namespace simulated
