// FakeAppCallback and ReferencesOf (see fake_app_callback.h).
#include "tests/doubles/fake_app_callback.h"

#include <new>

// Answers both callback methods the way the test set them up. Each notes its name and runs the
// hook first; the simulated application then does the ordinary work, and the chosen code replaces
// its answer only if it succeeded. GetNextStream skips that work when no stream is wanted or the
// test chose one.
ComPtr<FakeAppCallback> FakeAppCallback::Create() {
    return ComPtr<FakeAppCallback>::attach(new (std::nothrow) FakeAppCallback());
}

void FakeAppCallback::AnswerGetNextStream(HRESULT code, bool withStream) {
    streamAnswer_ = code;
    withStream_ = withStream;
}

HRESULT FakeAppCallback::TransferCallback(LONG lFlags, WiaTransferParams* pWiaTransferParams) {
    lastCall_ = "TransferCallback";
    if (hook_)
        hook_();
    const HRESULT hr = Application::TransferCallback(lFlags, pWiaTransferParams);
    if (FAILED(hr))
        return hr;
    // Looked up after the base call, so the last index is this message's own, counted from 0: an
    // answer set for index 2 meets the third message.
    const auto at = answersAt_.find(Messages().size() - 1);
    return at != answersAt_.end() ? at->second : messageAnswer_;
}

HRESULT FakeAppCallback::GetNextStream(LONG lFlags, BSTR bstrItemName, BSTR bstrFullItemName,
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
    if (!withStream_)
        return streamAnswer_;
    // The caller gets a reference of its own, while chosen_ stays set for later calls.
    if (chosen_) {
        Keep(chosen_.get());
        *ppDestination = ComPtr<IStream>::copy(chosen_.get()).detach();
        return streamAnswer_;
    }
    const HRESULT hr =
        Application::GetNextStream(lFlags, bstrItemName, bstrFullItemName, ppDestination);
    return FAILED(hr) ? hr : streamAnswer_;
}

ULONG ReferencesOf(IUnknown* object) {
    if (!object)
        return 0;
    // Release answers the count without the reference added here.
    object->AddRef();
    return object->Release();
}
