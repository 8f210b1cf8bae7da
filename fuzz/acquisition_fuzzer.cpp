// A whole acquisition through the filter object. The prefix sets the item's brightness,
// contrast, category, format (JPEG, EXIF, PNG and TIFF, a vendor's own id among them) and property
// faults, the application's answers and the driver's behaviour (chunk size, images, broken-off
// streams, a jam reported at the end of stream); the rest is the page file the driver writes.
//
// Checked after every run: every reference the filter took on the item and the application's
// callback is given back, g_moduleRefCount is back to where it was, nothing stays allocated,
// and an end of stream that succeeded told the application the size its stream holds.
#include <cstdint>
#include <vector>

#include "filter/image_filter.h"
#include "filter/module_count.h"
#include "fuzz/fuzz_support.h"
#include "tests/doubles/fake_app_callback.h"
#include "tests/doubles/fake_item.h"
#include "tools/common/simulated_driver.h"

namespace {

const HRESULT kStreamAnswers[] = {S_OK, S_OK, S_OK, S_FALSE, WIA_STATUS_SKIP_ITEM, E_FAIL, E_ABORT};
const HRESULT kMessageAnswers[] = {S_OK, S_FALSE, E_ABORT, E_FAIL};
const HRESULT kReadFailures[] = {E_FAIL, E_OUTOFMEMORY, E_ACCESSDENIED, DISP_E_TYPEMISMATCH};
const PROPID kTransferProperties[] = {WIA_IPS_BRIGHTNESS, WIA_IPS_CONTRAST, WIA_IPA_ITEM_CATEGORY,
                                      WIA_IPA_FORMAT};
const VARTYPE kOtherTypes[] = {VT_I4, VT_CLSID, VT_BSTR, VT_R8, VT_UI4};
const GUID kVendorFormat = {
    0x5D1E7A40, 0x2C3B, 0x4F6A, {0x8E, 0x91, 0x0A, 0xB2, 0xC3, 0xD4, 0xE5, 0x02}};
// The status of a jammed page's end of stream (WIA_ERROR_PAPER_JAM).
const HRESULT kPaperJam = static_cast<HRESULT>(0x80210002);

template <typename T, size_t N>
const T& Pick(const T (&table)[N], uint8_t selector) {
    return table[selector % N];
}

GUID CategoryFor(uint8_t selector) {
    switch (selector % 8) {
        case 0:
            return WIA_CATEGORY_FINISHED_FILE;
        case 1:
            return WIA_CATEGORY_FOLDER;
        default:
            return kScanCategory;
    }
}

void SetUpItem(FakeItem* item, FuzzInput& input) {
    const LONG brightness = input.Long();
    const LONG contrast = input.Long();
    const uint8_t category = input.Byte();
    const uint8_t format = input.Byte();
    const uint8_t faults = input.Byte();
    const uint8_t faultKind = input.Byte();
    item->SetScanItem(brightness, contrast);
    item->SetGuid(WIA_IPA_ITEM_CATEGORY, CategoryFor(category));
    if (format % 8 == 0)
        item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_RAW);
    else if (format % 8 == 3)
        item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_MEMORYBMP);  // a DIB, or a file with its header
    else if (format % 8 == 2)  // a vendor's own format id, which the filter does not list
        item->SetGuid(WIA_IPA_FORMAT, kVendorFormat);
    else if (format % 8 == 4)  // a JPEG page (engine/jpeg/), buffered as it grows
        item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_JPEG);
    else if (format % 8 == 5)
        item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_EXIF);
    else if (format % 8 == 6)  // a PNG page (engine/png/), buffered as it grows
        item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_PNG);
    else if (format % 8 == 7)  // a TIFF file (engine/tiff/), buffered as it grows
        item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_TIFF);
    // One bit per transfer property: the read fails, answers another type or finds nothing.
    for (size_t i = 0; i < 4; ++i) {
        if (!(faults & (1u << i)))
            continue;
        switch ((faultKind >> (2 * i)) & 3) {
            case 0:
                item->FailProperty(kTransferProperties[i], Pick(kReadFailures, faultKind));
                break;
            case 1:
                item->SetValueOfType(kTransferProperties[i], Pick(kOtherTypes, faultKind >> 3));
                break;
            case 2:
                item->RemoveProperty(kTransferProperties[i]);
                break;
            default:
                item->FailAllReads(Pick(kReadFailures, faultKind >> 1));
                break;
        }
    }
    if (faults & 0x10)
        item->FailFind(E_FAIL);
    if (faults & 0x20)
        item->FindGivesNothing();
    if (faults & 0x40)
        item->FailPropertyStorage(E_NOINTERFACE);
}

// The application was told the size of what its stream holds at the end of the image: the
// engine's count of the bytes delivered, also after a failed write.
void CheckToldSize(const FakeAppCallback& app) {
    for (const ReceivedMessage& message : app.Messages())
        if (message.params.lMessage == WIA_TRANSFER_MSG_END_OF_STREAM)
            FUZZ_CHECK(message.params.ulTransferredBytes == message.streamSize);
}

void AcquireOnce(FuzzInput& input) {
    ComPtr<FakeItem> item = FakeItem::Create();
    ComPtr<FakeAppCallback> app = FakeAppCallback::Create();
    if (!item || !app)
        return;
    SetUpItem(item.get(), input);
    const uint8_t streamAnswer = input.Byte();
    const uint8_t messageAnswer = input.Byte();
    const uint8_t messageIndex = input.Byte();
    const uint8_t driverFlags = input.Byte();
    const uint16_t chunk = input.U16();
    app->AnswerGetNextStream(Pick(kStreamAnswers, streamAnswer), (streamAnswer & 0x80) == 0);
    if (messageAnswer & 0x80)
        app->AnswerMessageAt(messageIndex, Pick(kMessageAnswers, messageAnswer));
    const std::vector<uint8_t> file = input.Rest();
    if (!FuzzImageWithinBound(file))
        return;

    simulated::DriverOptions options;
    options.chunkBytes = chunk == 0 ? 64 * 1024 : chunk;
    options.stopOnNonOk = (driverFlags & 1) != 0;
    options.skipEndOfStream = (driverFlags & 2) != 0;
    options.endStatus = (driverFlags & 8) != 0 ? kPaperJam : S_OK;
    const int images = 1 + ((driverFlags >> 2) & 1);

    const ULONG itemReferences = item->References();
    const ULONG appReferences = app->References();
    {
        ComPtr<ImageFilter> filter = ImageFilter::Create();
        if (!filter)
            return;
        const HRESULT init = filter->InitializeFilter(item.get(), app.get());
        if (SUCCEEDED(init)) {
            for (int i = 0; i < images; ++i) {
                const simulated::TransferRecord result = simulated::RunDriverTransfer(
                    static_cast<IWiaTransferCallback*>(filter.get()), file, options);
                if (result.getNextStream == S_OK)
                    FUZZ_CHECK(result.gotStream);
                if (result.endOfStreamSent)
                    FUZZ_CHECK(!filter->HasCurrentFilterStream());
            }
        }
        if (FAILED(init))
            FUZZ_CHECK(item->References() == itemReferences && app->References() == appReferences);
    }
    FUZZ_CHECK(item->References() == itemReferences);
    FUZZ_CHECK(app->References() == appReferences);
    CheckToldSize(*app.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzRunChecked(data, size, AcquireOnce, &g_moduleRefCount);
}
