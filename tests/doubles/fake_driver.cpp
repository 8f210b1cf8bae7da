// RunDriverTransfer (see fake_driver.h).
#include "tests/doubles/fake_driver.h"

#include <algorithm>

#include "platform/bstr.h"
#include "platform/com_ptr.h"

namespace {

LONG Percent(size_t done, size_t total) {
    return total == 0 ? 100 : static_cast<LONG>(done * 100 / total);
}

}  // namespace

DriverResult RunDriverTransfer(IWiaTransferCallback* callback, const std::vector<uint8_t>& file,
                               const DriverOptions& options) {
    DriverResult result;
    Bstr itemName(options.itemName.c_str());
    Bstr fullItemName(options.fullItemName.c_str());
    ComPtr<IStream> stream;
    result.getNextStream =
        callback->GetNextStream(0, itemName.get(), fullItemName.get(), stream.put());
    result.gotStream = static_cast<bool>(stream);
    if (result.getNextStream != S_OK || !stream)
        return result;  // skipped or refused

    const size_t chunk = std::max<size_t>(options.chunkBytes, 1);
    size_t written = 0;
    while (written < file.size()) {
        const size_t piece = std::min(chunk, file.size() - written);
        ULONG count = 0;
        const HRESULT hr = stream->Write(file.data() + written, static_cast<ULONG>(piece), &count);
        if (FAILED(hr)) {
            result.writeFailure = hr;
            break;
        }
        written += piece;
        WiaTransferParams progress = {};
        progress.lMessage = WIA_TRANSFER_MSG_STATUS;
        progress.lPercentComplete = Percent(written, file.size());
        progress.ulTransferredBytes = written;
        progress.hrErrorStatus = S_OK;
        const HRESULT answer = callback->TransferCallback(0, &progress);
        result.statusAnswers.push_back(answer);
        if (options.stopOnNonOk && answer != S_OK)
            return result;
    }
    if (options.skipEndOfStream)
        return result;

    WiaTransferParams end = {};
    end.lMessage = WIA_TRANSFER_MSG_END_OF_STREAM;
    end.lPercentComplete = 100;
    end.ulTransferredBytes = written;
    end.hrErrorStatus = result.writeFailure;
    result.endOfStreamSent = true;
    result.endOfStreamAnswer = callback->TransferCallback(0, &end);
    return result;  // the stream is released here, after the end of stream
}
