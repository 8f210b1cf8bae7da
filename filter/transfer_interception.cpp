// ImageFilter's IWiaTransferCallback side: the driver calls it in place of the application.
//
// GetNextStream hands the driver a filter stream for each image (or the application's own
// stream for finished files, folders, raw data and formats other than bitmap files, and for a
// page whose filter stream or buffer cannot be made for want of memory);
// TransferCallback forwards every message to the application and, at the end of an image's
// stream, has the buffered image adjusted into the application's stream first (or handed on
// as the driver wrote it, when it is not adjusted). Both hold the
// current filter stream for the whole call (filter_stream_slot.h).
#include <cwchar>
#include <new>

#include "filter/image_filter.h"
#include "filter/item_properties.h"
#include "filter/page_delivery.h"
#include "platform/com_ptr.h"
#include "platform/trace.h"

namespace {

// What GetNextStream needs to know about the item being transferred. Reads that fail leave
// the defaults: no adjustment, an all-zero category and format.
struct TransferSettings {
    LONG brightness = 0;
    LONG contrast = 0;
    GUID category = {};
    GUID format = {};
};

void ReadTransferSettings(IWiaPropertyStorage* storage, TransferSettings* settings) {
    // The results are deliberately not examined: a value that cannot be read keeps its
    // default.
    ReadPropertyLong(WIA_IPS_BRIGHTNESS, storage, &settings->brightness);
    ReadPropertyLong(WIA_IPS_CONTRAST, storage, &settings->contrast);
    ReadPropertyGuid(WIA_IPA_ITEM_CATEGORY, storage, &settings->category);
    ReadPropertyGuid(WIA_IPA_FORMAT, storage, &settings->format);
}

// The form the filter buffers and adjusts the item's page in; none for finished files, folders
// and data of a format no registered form serves (raw data, a GIF, ...), which reach the
// application as the driver wrote them.
const PageForm* FormToBuffer(const TransferSettings& settings, const PageFormList& forms) {
    if (IsEqualGUID(settings.category, WIA_CATEGORY_FINISHED_FILE) ||
        IsEqualGUID(settings.category, WIA_CATEGORY_FOLDER))
        return nullptr;
    return forms.ForItemFormat(settings.format);
}

// Hands a buffered image on as the driver wrote it, with its trace line: why it was not
// adjusted (`cause`: the code that says so), or, with no reason, that adjusting has stopped.
// The copy's failure, if any, is the filter's.
HRESULT DeliverAsWritten(KBFilterStream* stream, const wchar_t* reason, HRESULT cause) {
    const HRESULT hr = TraceFailure(TraceStep::CopyToApplication, stream->CopyBufferedImage());
    if (FAILED(hr))  // one line per image; a failure has had its own
        return hr;
    if (reason)
        TraceUnadjusted(reason, cause, stream->DeliveredSize());
    else
        TraceImage(L"copied unadjusted", stream->DeliveredSize());
    return hr;
}

// A page handed over, at its buffer's limit or when its growth was refused memory, is in the
// application's stream already, as the driver wrote it: its line says so. A hand-over that
// failed was traced when it failed and is the filter's failure.
HRESULT TraceHandedOver(const KBFilterStream& stream, ULONG64 driversCount) {
    if (FAILED(stream.HandOverResult()))
        return stream.HandOverResult();
    const bool memory = stream.HandOverCause() == E_OUTOFMEMORY;
    wchar_t reason[96];
    std::swprintf(
        reason, sizeof reason / sizeof reason[0],
        memory ? L"the buffer could not grow past %llu bytes (memory)"
               : L"the page passed the buffer's limit of %llu bytes",
        static_cast<unsigned long long>(memory ? stream.DeliveredSize() : stream.BufferLimit()));
    TraceUnadjusted(reason, stream.HandOverCause(), stream.SizeToTell(driversCount));
    return S_OK;
}

// The driver's bytes of a buffered image, for a page the engine refused or failed for want of
// its own memory.
class BufferedImageCopy final : public AsWrittenCopy {
  public:
    explicit BufferedImageCopy(KBFilterStream* stream) : stream_(stream) {}
    HRESULT Copy(ULONG64* delivered) override {
        const HRESULT hr = stream_->CopyBufferedImage();
        *delivered = stream_->DeliveredSize();
        return hr;
    }
    HRESULT CopyOverFailure(const PageAnswer& failed, ULONG64* delivered) override {
        if (!stream_->EngineRefusedMemory(failed))
            return S_FALSE;
        const HRESULT hr = stream_->CopyOverFailedPage(failed.sizeTold);
        if (hr != S_FALSE)
            *delivered = stream_->DeliveredSize();
        return hr;
    }

  private:
    KBFilterStream* stream_;
};

// The end of a buffered image's stream: the image reaches the application adjusted, or as the
// driver wrote it when adjusting has stopped, when the driver's end of stream reports a failure
// (a jam: the page may be anything) or when a check of the engine refuses the page; a page that
// its buffer could not take to its end (its limit, its memory) is there already, as the driver
// wrote it. What is left a failure is the filter's own: its buffer, its memory, the
// application's stream.
HRESULT DeliverBufferedImage(KBFilterStream* stream, bool stopped, const WiaTransferParams& end) {
    // A buffer that refused a Write holds less than the driver wrote: neither is handed on.
    if (FAILED(stream->BufferResult()))
        return stream->BufferResult();
    if (stream->HandedOver())
        return TraceHandedOver(*stream, end.ulTransferredBytes);
    if (stopped)
        return DeliverAsWritten(stream, nullptr, S_OK);
    if (FAILED(end.hrErrorStatus))
        return DeliverAsWritten(stream, L"the driver's end of stream reports a failure",
                                end.hrErrorStatus);
    BufferedImageCopy copy(stream);
    ULONG64 delivered = 0;  // the stream keeps it as its adjusted size
    return DeliverAnswer(stream->ApplyAdjustments(), {L"adjusted", L"the engine refuses the page"},
                         copy, &delivered);
}

// A page whose filter stream or buffer cannot be made for memory is not lost: the driver writes
// it into the application's stream itself, as for a page passed through, and with no filter
// stream current its messages reach the application with the driver's own counts. The next
// page is buffered again. The line is the page's one; it is written before the page is.
HRESULT HandOverUnbuffered(const wchar_t* reason, ComPtr<IStream>* appStream,
                           IStream** destination) {
    TraceUnbuffered(reason, E_OUTOFMEMORY);
    *destination = appStream->detach();
    return S_OK;
}

}  // namespace

HRESULT ImageFilter::GetNextStream(LONG flags, BSTR itemName, BSTR fullItemName,
                                   IStream** destination) {
    (void)flags;
    if (!itemName || !fullItemName || !destination)
        return E_INVALIDARG;
    // Without an item there is nothing to look the transferred item up in.
    if (!appCallback_ || !item_)
        return E_UNEXPECTED;
    *destination = nullptr;
    FilterStreamSlot::Claim claim(filterStream_);
    if (!claim.Held())
        return FilterObjectBusy();
    ComPtr<KBFilterStream>& filterStream = claim.Stream();

    // An earlier image whose end of stream never came: the driver's own reference, if it
    // still has one, keeps that stream alive.
    filterStream.reset();

    ComPtr<IStream> appStream;
    HRESULT hr = appCallback_->GetNextStream(0, itemName, fullItemName, appStream.put());
    // A stream handed out along with a failure goes with the holder.
    if (FAILED(hr))
        return TraceFailure(TraceStep::ApplicationStream, hr);
    if (!appStream)
        return TraceFailure(TraceStep::ApplicationStream, E_UNEXPECTED);
    if (hr == S_FALSE || hr == WIA_STATUS_SKIP_ITEM)
        return hr;

    ComPtr<IWiaItem2> transferred;
    hr = item_->FindItemByName(0, fullItemName, transferred.put());
    if (FAILED(hr))
        return TraceFailure(TraceStep::PropertyRead, hr);
    if (!transferred)
        return TraceFailure(TraceStep::PropertyRead, E_UNEXPECTED);

    TransferSettings settings;
    {
        ComPtr<IWiaPropertyStorage> storage;
        hr = transferred->QueryInterface(IID_IWiaPropertyStorage, storage.put_void());
        if (FAILED(hr))
            return TraceFailure(TraceStep::PropertyRead, hr);
        if (!storage)
            return TraceFailure(TraceStep::PropertyRead, E_UNEXPECTED);
        ReadTransferSettings(storage.get(), &settings);
    }

    const PageForm* form = FormToBuffer(settings, *forms_);
    if (!form) {
        *destination = appStream.detach();
        return hr;
    }

    filterStream = KBFilterStream::Create();
    if (!filterStream)
        return HandOverUnbuffered(L"the page's filter stream could not be made", &appStream,
                                  destination);
    // The application's stream, checked above, is not null: the buffer's memory alone fails.
    if (FAILED(filterStream->AttachDestination(settings.brightness, settings.contrast,
                                               appStream.get(), *form))) {
        filterStream.reset();
        return HandOverUnbuffered(L"the page's buffer could not be made", &appStream, destination);
    }
    return filterStream->QueryInterface(IID_IStream, reinterpret_cast<void**>(destination));
}

HRESULT ImageFilter::TransferCallback(LONG flags, WiaTransferParams* params) {
    if (!params)
        return E_INVALIDARG;
    if (!appCallback_)
        return E_UNEXPECTED;
    // Held to the end, the application's answer included: the stop below is this call's too.
    FilterStreamSlot::Claim claim(filterStream_);
    if (!claim.Held())
        return FilterObjectBusy();
    ComPtr<KBFilterStream>& filterStream = claim.Stream();

    HRESULT adjustment = S_OK;
    const bool endOfStream = params->lMessage == WIA_TRANSFER_MSG_END_OF_STREAM;
    // The driver's record is its own (it may keep its running count there): the application is
    // handed a copy, whose count alone may differ.
    WiaTransferParams forwarded = *params;
    if (filterStream) {
        // A pass-through image reaches the application as the driver wrote it, so the
        // driver's byte counts are true and go on unchanged. A buffered image has reached
        // the application only once the end of stream has written it.
        // The same holds for a page handed over by its buffer (SizeToTell).
        const bool buffered = filterStream->Buffers();
        forwarded.ulTransferredBytes = filterStream->SizeToTell(params->ulTransferredBytes);
        if (endOfStream) {
            // No image is lost: once stopped, when it is not adjusted, or when its buffer can
            // take no more of it, a buffered image is handed to the application as the driver
            // wrote it.
            if (buffered) {
                adjustment = DeliverBufferedImage(filterStream.get(), adjustingStopped_, *params);
                forwarded.ulTransferredBytes = filterStream->SizeToTell(params->ulTransferredBytes);
            } else {
                TraceImage(L"passed through", params->ulTransferredBytes);
            }
            filterStream->ReleaseStreams();
        }
    }

    const HRESULT appResult = appCallback_->TransferCallback(flags, &forwarded);
    const HRESULT hr = FAILED(adjustment) ? adjustment : appResult;

    if (endOfStream)
        filterStream.reset();
    // A real failure, or the application's own answer (S_FALSE, its failure): later images
    // reach it unadjusted. An image handed on unadjusted is neither, and stops nothing.
    if (hr != S_OK)
        adjustingStopped_ = true;
    return hr;
}
