// FakeAppCallback: the application's IWiaTransferCallback for tests, the tool's simulated
// application (tools/common/simulated_app.h) with chosen answers and a record of its calls; and
// the reference count of any COM object.
//
// GetNextStream can answer a chosen code with or without a stream, or hand out a stream the
// test chose; TransferCallback can answer a chosen code for every message or for the n-th. A
// hook runs at the start of either call. Both record their name in LastCall().
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/com_api.h"
#include "tools/common/simulated_app.h"

using simulated::ReceivedMessage;

class FakeAppCallback final : public simulated::Application {
  public:
    // The holder owns the only reference.
    static ComPtr<FakeAppCallback> Create();

    // ---- GetNextStream ----------------------------------------------------------------
    // Answer `code`; with `withStream` a new memory stream is handed out along with it.
    void AnswerGetNextStream(HRESULT code, bool withStream);
    // Hand out this stream (with a reference for the caller) instead of a new one.
    void HandOut(IStream* stream) { chosen_ = ComPtr<IStream>::copy(stream); }

    // ---- TransferCallback -------------------------------------------------------------
    void AnswerMessages(HRESULT code) { messageAnswer_ = code; }
    void AnswerMessageAt(size_t index, HRESULT code) { answersAt_[index] = code; }

    // ---- Both methods -----------------------------------------------------------------
    // Runs `hook` at the start of every later call of either method (an empty one stops it):
    // what a test does while the caller is inside its call to the application.
    void DuringCalls(std::function<void()> hook) { hook_ = std::move(hook); }

    // ---- Observation (and Messages(), Streams(), LastStream()) ------------------------
    // References(): the current reference count.
    const std::string& LastCall() const { return lastCall_; }
    int GetNextStreamCalls() const { return getNextStreamCalls_; }
    const std::vector<std::wstring>& ItemNames() const { return itemNames_; }
    const std::vector<std::wstring>& FullItemNames() const { return fullItemNames_; }
    // Whether the n-th GetNextStream received a null item name.
    const std::vector<bool>& NullItemName() const { return nullItemName_; }
    using Application::ForgetStreams;

    HRESULT STDMETHODCALLTYPE TransferCallback(LONG lFlags,
                                               WiaTransferParams* pWiaTransferParams) override;
    HRESULT STDMETHODCALLTYPE GetNextStream(LONG lFlags, BSTR bstrItemName, BSTR bstrFullItemName,
                                            IStream** ppDestination) override;

  private:
    FakeAppCallback() = default;
    ~FakeAppCallback() override = default;

    HRESULT streamAnswer_ = S_OK;
    bool withStream_ = true;
    ComPtr<IStream> chosen_;
    HRESULT messageAnswer_ = S_OK;
    std::map<size_t, HRESULT> answersAt_;
    std::function<void()> hook_;
    std::string lastCall_;
    int getNextStreamCalls_ = 0;
    std::vector<std::wstring> itemNames_;
    std::vector<std::wstring> fullItemNames_;
    std::vector<bool> nullItemName_;
};

// The reference count of a COM object, read through AddRef and Release (which the platform's
// streams and our own objects return).
ULONG ReferencesOf(IUnknown* object);
