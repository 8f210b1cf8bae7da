#include "tools/tamoscn-scan/acquisition.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/com_ptr.h"
#include "platform/little_endian.h"
#include "tools/common/simulated_driver.h"
#include "tools/common/tool_text.h"
#include "tools/tamoscn-scan/failure.h"

namespace {

using little_endian::Read32;
using tools_common::Hex;

// Any id that none of the filter's category comparisons matches stands for a scan item.
const GUID kFlatbedCategory = {
    0xFB607B1F, 0x43F3, 0x488B, {0x85, 0x5B, 0xFB, 0x70, 0x3E, 0xC3, 0x42, 0xA6}};

// The item's properties, from the options.
void SetUpItem(const ScanOptions& options, simulated::Item* item) {
    const GUID category = options.category == "finished-file" ? WIA_CATEGORY_FINISHED_FILE
                          : options.category == "folder"      ? WIA_CATEGORY_FOLDER
                                                              : kFlatbedCategory;
    item->SetCategory(category);
    item->SetGuid(WIA_IPA_ITEM_CATEGORY, category);
    item->SetGuid(WIA_IPA_FORMAT, ItemFormatNamed(options.format));
    item->SetLong(WIA_IPS_BRIGHTNESS, options.brightness);
    item->SetLong(WIA_IPS_CONTRAST, options.contrast);
    item->SetString(WIA_IPA_ITEM_NAME, L"Flatbed");
    item->SetString(WIA_IPA_FULL_ITEM_NAME, L"0000\\Root\\Flatbed");
    item->SetLong(WIA_IPS_XRES, options.resolution);
    item->SetLong(WIA_IPS_YRES, options.resolution);
    item->SetLong(WIA_IPS_MIN_HORIZONTAL_SIZE, options.sizeLimits[0]);
    item->SetLong(WIA_IPS_MIN_VERTICAL_SIZE, options.sizeLimits[1]);
    item->SetLong(WIA_IPS_MAX_HORIZONTAL_SIZE, options.sizeLimits[2]);
    item->SetLong(WIA_IPS_MAX_VERTICAL_SIZE, options.sizeLimits[3]);
}

// The rectangle a preview covers: the option's, or the whole image. The height's sign only
// gives the row order; the most negative height has no magnitude a RECT can hold, and such a
// file is refused here rather than negated into an overflow.
int PreviewExtents(const ScanOptions& options, const ScanInput& input, RECT* extents) {
    if (options.haveExtents) {
        *extents = options.extents;
        return 0;
    }
    if (!input.bitmapFile)
        return Fail(options.input + ": only a bitmap file's headers give preview extents" +
                    " (give them with --extents)");
    const uint8_t* head = input.data;
    const LONG width = static_cast<LONG>(Read32(head + 18));
    const LONG height = static_cast<LONG>(Read32(head + 22));
    if (height == INT32_MIN)
        return Fail(options.input + ": a height of -2147483648 gives no preview extents" +
                    " (give them with --extents)");
    *extents = RECT{0, 0, width, height < 0 ? -height : height};
    return 0;
}

// Filters the input as a preview: the item's selected area, then FilterPreviewImage on a
// memory stream holding the file. `sent` tells whether the filter was called.
int RunPreview(const ScanOptions& options, const ScanInput& input, IWiaImageFilter* filter,
               simulated::Item* item, bool* sent) {
    RECT extents;
    if (const int status = PreviewExtents(options, input, &extents))
        return status;
    const LONG* area = options.scanArea;
    item->SetLong(WIA_IPS_XPOS, options.haveScanArea ? area[0] : extents.left);
    item->SetLong(WIA_IPS_YPOS, options.haveScanArea ? area[1] : extents.top);
    item->SetLong(WIA_IPS_XEXTENT, options.haveScanArea ? area[2] : extents.right - extents.left);
    item->SetLong(WIA_IPS_YEXTENT, options.haveScanArea ? area[3] : extents.bottom - extents.top);
    ComPtr<IStream> source;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, source.put());
    if (FAILED(hr))
        return Fail("cannot make the memory stream that holds the preview: " + Code(hr));
    hr = source->Write(input.data, static_cast<ULONG>(input.size), nullptr);
    if (FAILED(hr))
        return Fail("cannot make the memory stream that holds the preview: " + Code(hr));
    *sent = true;
    hr = filter->FilterPreviewImage(0, item, extents, source.get());
    std::printf("FilterPreviewImage: %s\n", Hex(hr).c_str());
    if (FAILED(hr))
        return Fail("the filter refused to filter the preview (FilterPreviewImage): " + Code(hr));
    return 0;
}

// What the driver's transfer came to: 0, or 1 naming the step that failed.
int DriverVerdict(const simulated::TransferRecord& record) {
    const HRESULT asked = record.getNextStream;
    if (record.namesRefused)
        return Fail("out of memory for the item's names the driver passes on (SysAllocString): " +
                    Code(E_OUTOFMEMORY));
    if (asked == S_FALSE || asked == WIA_STATUS_SKIP_ITEM)
        return Fail("the application skipped the item");
    if (asked != S_OK || !record.gotStream)
        return Fail(
            "no stream to write the image into: the driver's request for one (GetNextStream) "
            "was answered " +
            Code(FAILED(asked) ? asked : E_POINTER));
    if (FAILED(record.writeFailure))
        return Fail("the driver could not write the image into its stream (IStream::Write): " +
                    Code(record.writeFailure));
    if (!record.endOfStreamSent) {
        const HRESULT progress = record.statusAnswers.back();
        return FAILED(progress) ? Fail(
                                      "the transfer was stopped at a progress message "
                                      "(TransferCallback): " +
                                      Code(progress))
                                : 0;
    }
    if (FAILED(record.endOfStreamAnswer))
        return Fail("the end of the image was not taken (TransferCallback, end of stream): " +
                    Code(record.endOfStreamAnswer));
    return 0;
}

// Sends the input through as the driver does: to the filter's transfer callback when the
// filter takes part, else straight to the application. `sent` tells whether the driver ran.
int RunAcquisition(const ScanOptions& options, const ScanInput& input, IWiaImageFilter* filter,
                   bool filtered, const ScanParties& parties, bool* sent) {
    ComPtr<IWiaTransferCallback> driverSide;
    if (filtered) {
        const HRESULT hr = filter->QueryInterface(IID_IWiaTransferCallback, driverSide.put_void());
        if (FAILED(hr))
            return Fail("the filter offers no IWiaTransferCallback for the driver to write to: " +
                        Code(hr));
    } else {
        driverSide = ComPtr<IWiaTransferCallback>::copy(parties.app);
    }
    *sent = true;
    simulated::DriverOptions steps;
    steps.chunkBytes = options.chunkSize;
    steps.stopOnNonOk = true;            // a driver stops the image at anything but S_OK
    steps.endAfterWriteFailure = false;  // and at a failing write
    steps.stopWithoutNames = true;
    const simulated::TransferRecord record =
        simulated::RunDriverTransfer(driverSide.get(), input.data, input.size, steps);
    parties.progress.EndLine();
    return DriverVerdict(record);
}

}  // namespace

int RunThroughFilter(const ScanOptions& options, const ScanInput& input, const ScanParties& parties,
                     bool* sent) {
    ComPtr<IWiaImageFilter> filter;
    if (const int status =
            CreateFilter(parties.loaded, parties.clsid, parties.config.fileText, &filter))
        return status;
    SetUpItem(options, parties.item);
    const HRESULT hr = filter->InitializeFilter(parties.item, parties.app);
    std::printf("InitializeFilter: %s\n", Hex(hr).c_str());
    const bool filtered = SUCCEEDED(hr);
    if (!filtered && options.preview)
        return Fail("the filter takes no part in this item (InitializeFilter answered " + Code(hr) +
                    "): no preview can be filtered");
    if (!filtered)
        std::printf("the filter takes no part: the driver writes to the application\n");
    return options.preview ? RunPreview(options, input, filter.get(), parties.item, sent)
                           : RunAcquisition(options, input, filter.get(), filtered, parties, sent);
}
