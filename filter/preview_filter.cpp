// ImageFilter::FilterPreviewImage: adjusts a preview with the child item's brightness and
// contrast, cropped to its selected scan area, into a stream the application supplies; a
// preview the engine will not adjust goes there as it was given.
#include <cstdint>

#include "engine/adjust_page.h"
#include "filter/image_filter.h"
#include "filter/item_category.h"
#include "filter/item_properties.h"
#include "filter/page_delivery.h"
#include "filter/whole_stream_copy.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/trace.h"

namespace {

struct PreviewLimits {
    LONG xResolution = 0;
    LONG minWidth = 0;
    LONG maxWidth = 0;
    LONG yResolution = 0;
    LONG minHeight = 0;
    LONG maxHeight = 0;
};

struct PreviewArea {
    LONG xPos = 0;
    LONG yPos = 0;
    LONG xExtent = 0;
    LONG yExtent = 0;
    LONG brightness = 0;
    LONG contrast = 0;
};

bool ValidExtents(const RECT& extents) {
    // A zero right or bottom edge is refused outright, whatever the left or top.
    return extents.right != 0 && extents.bottom != 0 && extents.left < extents.right &&
           extents.top < extents.bottom;
}

// Sizes count thousandths of an inch and resolutions pixels per inch; the bounds are pixels.
// Worked in 64 bits: the product of two 32-bit values cannot overflow there.
int64_t PixelBound(LONG thousandths, LONG pixelsPerInch) {
    return static_cast<int64_t>(thousandths) * pixelsPerInch / 1000;
}

bool WithinLimits(const RECT& extents, const PreviewLimits& limits) {
    const int64_t width = static_cast<int64_t>(extents.right) - extents.left;
    const int64_t height = static_cast<int64_t>(extents.bottom) - extents.top;
    return width >= PixelBound(limits.minWidth, limits.xResolution) &&
           width <= PixelBound(limits.maxWidth, limits.xResolution) &&
           height >= PixelBound(limits.minHeight, limits.yResolution) &&
           height <= PixelBound(limits.maxHeight, limits.yResolution);
}

// The preview as it was given, for one the engine refused.
class PreviewInputCopy final : public AsWrittenCopy {
  public:
    PreviewInputCopy(IStream* input, IStream* destination)
        : input_(input), destination_(destination) {}
    HRESULT Copy(ULONG64* delivered) override {
        return CopyWholeStream(input_, destination_, delivered);
    }
    // A preview whose adjustment failed stays a failure: its input is the driver's stream,
    // which this filter cannot copy without memory of its own.
    HRESULT CopyOverFailure(const PageAnswer&, ULONG64*) override { return S_FALSE; }

  private:
    IStream* input_;
    IStream* destination_;
};

}  // namespace

HRESULT ImageFilter::FilterPreviewImage(LONG flags, IWiaItem2* childItem, RECT extents,
                                        IStream* input) {
    (void)flags;
    if (!childItem || !input || !ValidExtents(extents))
        return E_INVALIDARG;
    if (!appCallback_)
        return E_UNEXPECTED;

    ComPtr<IWiaPropertyStorage> storage;
    HRESULT hr = childItem->QueryInterface(IID_IWiaPropertyStorage, storage.put_void());
    if (FAILED(hr))
        return TraceFailure(TraceStep::PropertyRead, hr);
    if (!storage)
        return TraceFailure(TraceStep::PropertyRead, E_UNEXPECTED);

    // A category that cannot be read stays all zero and counts as an image item.
    GUID category = {};
    ReadPropertyGuid(WIA_IPA_ITEM_CATEGORY, storage.get(), &category);
    if (!IsImageCategory(category))
        return TraceFailure(TraceStep::CategoryRule, E_INVALIDARG);

    // Reads that fail leave 0: a missing resolution refuses every preview.
    PreviewLimits limits;
    ReadPropertyLong(WIA_IPS_XRES, storage.get(), &limits.xResolution);
    ReadPropertyLong(WIA_IPS_MIN_HORIZONTAL_SIZE, storage.get(), &limits.minWidth);
    ReadPropertyLong(WIA_IPS_MAX_HORIZONTAL_SIZE, storage.get(), &limits.maxWidth);
    ReadPropertyLong(WIA_IPS_YRES, storage.get(), &limits.yResolution);
    ReadPropertyLong(WIA_IPS_MIN_VERTICAL_SIZE, storage.get(), &limits.minHeight);
    ReadPropertyLong(WIA_IPS_MAX_VERTICAL_SIZE, storage.get(), &limits.maxHeight);
    if (!WithinLimits(extents, limits))
        return TraceFailure(TraceStep::PreviewSizeRule, E_INVALIDARG);

    PreviewArea area;
    ReadPropertyLong(WIA_IPS_XPOS, storage.get(), &area.xPos);
    ReadPropertyLong(WIA_IPS_YPOS, storage.get(), &area.yPos);
    ReadPropertyLong(WIA_IPS_XEXTENT, storage.get(), &area.xExtent);
    ReadPropertyLong(WIA_IPS_YEXTENT, storage.get(), &area.yExtent);
    ReadPropertyLong(WIA_IPS_BRIGHTNESS, storage.get(), &area.brightness);
    ReadPropertyLong(WIA_IPS_CONTRAST, storage.get(), &area.contrast);
    // The preview comes in its item format's form when that form previews (a MEMORYBMP item's
    // may be a DIB), in the first registered form otherwise, and in it when the format cannot
    // be read.
    GUID format = {};
    ReadPropertyGuid(WIA_IPA_FORMAT, storage.get(), &format);

    Bstr itemName;
    Bstr fullItemName;
    ReadPropertyString(WIA_IPA_ITEM_NAME, storage.get(), itemName.put());  // may stay null
    hr = ReadPropertyString(WIA_IPA_FULL_ITEM_NAME, storage.get(), fullItemName.put());
    if (FAILED(hr))
        return TraceFailure(TraceStep::PropertyRead, hr);

    // A scan area of negative size, or one whose offset into the preview leaves the 32-bit
    // range, describes no crop the engine can make.
    const int64_t cropLeft = static_cast<int64_t>(area.xPos) - extents.left;
    const int64_t cropTop = static_cast<int64_t>(area.yPos) - extents.top;
    if (area.xExtent < 0 || area.yExtent < 0 || !FitsLong(cropLeft) || !FitsLong(cropTop))
        return TraceFailure(TraceStep::PreviewSizeRule, E_INVALIDARG);

    ComPtr<IStream> destination;
    hr = appCallback_->GetNextStream(0, itemName.get(), fullItemName.get(), destination.put());
    if (FAILED(hr))
        return TraceFailure(TraceStep::ApplicationStream, hr);
    if (!destination)
        return TraceFailure(TraceStep::ApplicationStream, E_UNEXPECTED);

    const Crop crop{static_cast<LONG>(cropLeft), static_cast<LONG>(cropTop), area.xExtent,
                    area.yExtent};
    const Adjustment adjustment(area.brightness, area.contrast, crop);
    // A preview a check of the engine refuses reaches the application as it was given.
    PreviewInputCopy copy(input, destination.get());
    ULONG64 delivered = 0;  // the preview's size is reported to no caller, only traced
    return DeliverAnswer(
        AdjustPage(*forms_->ForPreview(format), input, destination.get(), adjustment),
        {L"preview adjusted", L"the engine refuses the preview"}, copy, &delivered);
}
