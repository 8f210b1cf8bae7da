// simulated::Application (see simulated_app.h).
#include "tools/common/simulated_app.h"

#include <new>

namespace simulated {

ComPtr<Application> Application::Create() {
    return ComPtr<Application>::attach(new (std::nothrow) Application());
}

HRESULT Application::QueryInterface(REFIID riid, void** ppv) {
    return AnswerQueryInterface(static_cast<IWiaTransferCallback*>(this), riid, ppv,
                                {&IID_IUnknown, &IID_IWiaTransferCallback});
}

HRESULT Application::TransferCallback(LONG lFlags, WiaTransferParams* pWiaTransferParams) {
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
    messages_.push_back(message);
    if (show_)
        show_(message);
    return S_OK;
}

HRESULT Application::GetNextStream(LONG, BSTR, BSTR, IStream** ppDestination) {
    if (!ppDestination)
        return E_INVALIDARG;
    *ppDestination = nullptr;
    ComPtr<IStream> stream;
    const HRESULT hr =
        make_ ? make_(stream.put()) : CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    if (FAILED(hr))
        return hr;
    Keep(stream.get());
    *ppDestination = stream.detach();
    return S_OK;
}

}  // namespace simulated
