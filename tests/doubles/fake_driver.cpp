// RunDriverTransfer (see fake_driver.h).
#include "tests/doubles/fake_driver.h"

#include "platform/bstr.h"

DriverResult RunDriverTransfer(IWiaTransferCallback* callback, const std::vector<uint8_t>& file,
                               const DriverOptions& options) {
    // A name refused by the allocator goes as null, which the filter must take.
    Bstr itemName(options.itemName.c_str());
    Bstr fullItemName(options.fullItemName.c_str());
    simulated::TransferSteps steps;
    steps.chunkBytes = options.chunkBytes;
    steps.stopOnNonOk = options.stopOnNonOk;
    steps.skipEndOfStream = options.skipEndOfStream;
    steps.endStatus = options.endStatus;
    return simulated::DriveTransfer(callback, itemName.get(), fullItemName.get(), file.data(),
                                    file.size(), steps);
}
