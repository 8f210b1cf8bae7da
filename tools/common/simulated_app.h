// simulated::Application: the application's IWiaTransferCallback as tamoscn-scan and the tests
// (tests/doubles) play it.
//
// GetNextStream hands out a new memory stream (CreateStreamOnHGlobal: under Wine the
// platform's own), one its owner makes (tamoscn-scan's stream on the output file), a stream
// the test chose, or answers a chosen code with or without a stream. The callback keeps a reference
// on every stream it handed out so that the test can read what arrived. TransferCallback records a
// copy of every message, with the size of the latest stream at that moment, shows it to its owner
// (tamoscn-scan prints it), and answers S_OK or a chosen code (for every message or for the n-th).
// Both methods record their name in LastCall(). References are counted (RefCounted).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/ref_counted.h"
#include "platform/wia_api.h"

namespace simulated {

struct ReceivedMessage {
    LONG flags = 0;
    WiaTransferParams params = {};
    ULONG64 streamSize = 0;  // Stat size of the latest stream handed out, when it came
};

class Application final : public RefCounted<IWiaTransferCallback> {
  public:
    // The holder owns the only reference.
    static ComPtr<Application> Create();

    // ---- GetNextStream ----------------------------------------------------------------
    // Answer `code`; with `withStream` a new memory stream is handed out along with it.
    void AnswerGetNextStream(HRESULT code, bool withStream);
    // Hand out this stream (with a reference for the caller) instead of a new one.
    void HandOut(IStream* stream) { chosen_ = ComPtr<IStream>::copy(stream); }
    // Hand out a stream that `make` makes (its failure is GetNextStream's answer) instead of a
    // memory stream.
    void MakeStreamsWith(std::function<HRESULT(IStream** stream)> make) { make_ = std::move(make); }

    // ---- TransferCallback -------------------------------------------------------------
    void AnswerMessages(HRESULT code) { messageAnswer_ = code; }
    void AnswerMessageAt(size_t index, HRESULT code) { answersAt_[index] = code; }
    // Shows every message recorded to `show`, before it is answered.
    void ShowMessages(std::function<void(const ReceivedMessage& message)> show) {
        show_ = std::move(show);
    }

    // ---- Both methods -----------------------------------------------------------------
    // Runs `hook` at the start of every later call of either method (an empty one stops it):
    // what a test does while the caller is inside its call to the application.
    void DuringCalls(std::function<void()> hook) { hook_ = std::move(hook); }

    // ---- Observation ------------------------------------------------------------------
    // References(): the current reference count.
    const std::string& LastCall() const { return lastCall_; }
    const std::vector<ReceivedMessage>& Messages() const { return messages_; }
    int GetNextStreamCalls() const { return getNextStreamCalls_; }
    const std::vector<std::wstring>& ItemNames() const { return itemNames_; }
    const std::vector<std::wstring>& FullItemNames() const { return fullItemNames_; }
    // Whether the n-th GetNextStream received a null item name.
    const std::vector<bool>& NullItemName() const { return nullItemName_; }
    // The streams handed out, oldest first (the callback holds one reference on each).
    const std::vector<ComPtr<IStream>>& Streams() const { return streams_; }
    IStream* LastStream() const { return streams_.empty() ? nullptr : streams_.back().get(); }
    void ForgetStreams() { streams_.clear(); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;

    // IWiaTransferCallback
    HRESULT STDMETHODCALLTYPE TransferCallback(LONG lFlags,
                                               WiaTransferParams* pWiaTransferParams) override;
    HRESULT STDMETHODCALLTYPE GetNextStream(LONG lFlags, BSTR bstrItemName, BSTR bstrFullItemName,
                                            IStream** ppDestination) override;

  private:
    Application() = default;
    ~Application() override = default;

    HRESULT streamAnswer_ = S_OK;
    bool withStream_ = true;
    ComPtr<IStream> chosen_;
    std::function<HRESULT(IStream**)> make_;
    HRESULT messageAnswer_ = S_OK;
    std::map<size_t, HRESULT> answersAt_;
    std::function<void(const ReceivedMessage&)> show_;
    std::function<void()> hook_;
    std::string lastCall_;
    std::vector<ReceivedMessage> messages_;
    int getNextStreamCalls_ = 0;
    std::vector<std::wstring> itemNames_;
    std::vector<std::wstring> fullItemNames_;
    std::vector<bool> nullItemName_;
    std::vector<ComPtr<IStream>> streams_;
};

}  // namespace simulated
