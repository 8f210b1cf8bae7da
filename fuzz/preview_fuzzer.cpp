// FilterPreviewImage with fuzzed extents, item properties, application answers and preview
// stream. The prefix holds the extents, the fourteen property values and selectors; the rest
// is the preview bitmap file.
//
// Checked after every call: references on the item, the callback and the input stream are
// given back, g_moduleRefCount is back, nothing stays allocated, and a success left in the
// application's stream either the preview as it was given (one the engine refuses) or a whole
// bitmap file.
#include <cstdint>
#include <vector>

#include "filter/image_filter.h"
#include "filter/module_count.h"
#include "fuzz/fuzz_support.h"
#include "tests/doubles/fake_app_callback.h"
#include "tests/doubles/fake_item.h"

namespace {

const PROPID kPreviewProperties[] = {WIA_IPS_XRES,
                                     WIA_IPS_MIN_HORIZONTAL_SIZE,
                                     WIA_IPS_MAX_HORIZONTAL_SIZE,
                                     WIA_IPS_YRES,
                                     WIA_IPS_MIN_VERTICAL_SIZE,
                                     WIA_IPS_MAX_VERTICAL_SIZE,
                                     WIA_IPS_XPOS,
                                     WIA_IPS_YPOS,
                                     WIA_IPS_XEXTENT,
                                     WIA_IPS_YEXTENT,
                                     WIA_IPS_BRIGHTNESS,
                                     WIA_IPS_CONTRAST};
const HRESULT kStreamAnswers[] = {S_OK, S_OK, S_FALSE, E_FAIL, E_ABORT};

void PreviewOnce(FuzzInput& input) {
    RECT extents;
    extents.left = input.Long();
    extents.top = input.Long();
    extents.right = input.Long();
    extents.bottom = input.Long();
    ComPtr<FakeItem> item = FakeItem::Create();
    ComPtr<FakeAppCallback> app = FakeAppCallback::Create();
    if (!item || !app)
        return;
    item->SetScanItem(0, 0);
    for (PROPID id : kPreviewProperties)
        item->SetLong(id, input.Long());
    const uint8_t selectors = input.Byte();
    const uint8_t missing = input.Byte();
    const uint8_t streamAnswer = input.Byte();
    switch (selectors & 7) {
        case 0:
            item->SetGuid(WIA_IPA_ITEM_CATEGORY, WIA_CATEGORY_ROOT);
            break;
        case 1:
            item->SetGuid(WIA_IPA_ITEM_CATEGORY, WIA_CATEGORY_FOLDER);
            break;
        case 2:
            item->RemoveProperty(WIA_IPA_ITEM_CATEGORY);
            break;
        default:
            break;
    }
    if (selectors & 0x08)
        item->RemoveProperty(WIA_IPA_ITEM_NAME);
    if (selectors & 0x10)
        item->RemoveProperty(WIA_IPA_FULL_ITEM_NAME);
    if (selectors & 0x20)
        item->SetNullString(WIA_IPA_FULL_ITEM_NAME);
    if (selectors & 0x40)
        item->FailPropertyStorage(E_NOINTERFACE);
    // Up to eight of the limits and area values missing.
    for (size_t i = 0; i < 8; ++i)
        if (missing & (1u << i))
            item->RemoveProperty(kPreviewProperties[i + (selectors >> 7) * 4]);
    app->AnswerGetNextStream(kStreamAnswers[streamAnswer % 5], (streamAnswer & 0x80) == 0);

    const std::vector<uint8_t> file = input.Rest();
    if (!FuzzImageWithinBound(file))
        return;
    ComPtr<IStream> preview = FuzzStreamWith(file);
    if (!preview)
        return;
    const ULONG previewReferences = ReferencesOf(preview.get());
    const ULONG itemReferences = item->References();
    const ULONG appReferences = app->References();
    HRESULT hr = E_FAIL;
    {
        ComPtr<ImageFilter> filter = ImageFilter::Create();
        if (!filter)
            return;
        if (SUCCEEDED(filter->InitializeFilter(item.get(), app.get())))
            hr = filter->FilterPreviewImage(0, item.get(), extents, preview.get());
    }
    FUZZ_CHECK(hr == S_OK || FAILED(hr) || hr == S_FALSE);
    FUZZ_CHECK(ReferencesOf(preview.get()) == previewReferences);
    FUZZ_CHECK(item->References() == itemReferences);
    FUZZ_CHECK(app->References() == appReferences);
    if (hr == S_OK) {
        FUZZ_CHECK(app->LastStream() != nullptr);
        // A preview the engine will not adjust arrives as it was given; any other is a whole
        // bitmap file.
        if (FuzzStreamBytes(app->LastStream()) != file)
            FuzzCheckWrittenBitmap(app->LastStream(), FuzzStreamSize(app->LastStream()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzRunChecked(data, size, PreviewOnce, &g_moduleRefCount);
}
