// simulated::Application (see simulated_app.h).
#include "tools/common/simulated_app.h"

#include <new>
#include <utility>

namespace simulated {

ComPtr<Application> Application::Create() {
    return ComPtr<Application>::attach(new (std::nothrow) Application());
}

void Application::AnswerGetNextStream(HRESULT code, bool withStream) {
    streamAnswer_ = code;
    withStream_ = withStream;
}

HRESULT Application::QueryInterface(REFIID riid, void** ppv) {
    return AnswerQueryInterface(static_cast<IWiaTransferCallback*>(this), riid, ppv,
                                {&IID_IUnknown, &IID_IWiaTransferCallback});
}

HRESULT Application::TransferCallback(LONG lFlags, WiaTransferParams* pWiaTransferParams) {
    lastCall_ = "TransferCallback";
    if (hook_)
        hook_();
    if (!pWiaTransferParams)
        return E_INVALIDARG;
    ReceivedMessage message;
    message.flags = lFlags;
    message.params = *pWiaTransferParams;
    if (IStream* latest = LastStream()) {
        STATSTG stat = {};
        if (SUCCEEDED(latest->Stat(&stat, STATFLAG_NONAME)))
            message.streamSize = stat.cbSize.QuadPart;
    }
    const size_t index = messages_.size();
    messages_.push_back(message);
    if (show_)
        show_(message);
    auto at = answersAt_.find(index);
    return at != answersAt_.end() ? at->second : messageAnswer_;
}

HRESULT Application::GetNextStream(LONG, BSTR bstrItemName, BSTR bstrFullItemName,
                                   IStream** ppDestination) {
    lastCall_ = "GetNextStream";
    if (hook_)
        hook_();
    ++getNextStreamCalls_;
    nullItemName_.push_back(bstrItemName == nullptr);
    itemNames_.push_back(bstrItemName ? bstrItemName : L"");
    fullItemNames_.push_back(bstrFullItemName ? bstrFullItemName : L"");
    if (!ppDestination)
        return E_INVALIDARG;
    *ppDestination = nullptr;
    if (withStream_) {
        ComPtr<IStream> stream;
        if (chosen_) {
            stream = ComPtr<IStream>::copy(chosen_.get());
        } else {
            const HRESULT hr =
                make_ ? make_(stream.put()) : CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
            if (FAILED(hr))
                return hr;
        }
        streams_.push_back(ComPtr<IStream>::copy(stream.get()));
        *ppDestination = stream.detach();
    }
    return streamAnswer_;
}

}  // namespace simulated
