// simulated::Application: the application's IWiaTransferCallback as tamoscn-scan plays it. The
// tests' callback (tests/doubles/fake_app_callback.h) is one too, with its chosen answers on
// top.
//
// GetNextStream hands out a new memory stream (CreateStreamOnHGlobal: under Wine the
// platform's own) or one its owner makes (tamoscn-scan's stream on the output file), and keeps
// a reference on every stream it handed out so that its owner can read what arrived.
// TransferCallback records a copy of every message, with the size of the latest stream at that
// moment, shows it to its owner (tamoscn-scan prints it) and answers S_OK. References are
// counted (RefCounted).
#pragma once

#include <functional>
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

class Application : public RefCounted<IWiaTransferCallback> {
  public:
    // The holder owns the only reference.
    static ComPtr<Application> Create();

    // Hand out a stream that `make` makes (its failure is GetNextStream's answer) instead of a
    // memory stream.
    void MakeStreamsWith(std::function<HRESULT(IStream** stream)> make) { make_ = std::move(make); }
    // Shows every message recorded to `show`, before it is answered.
    void ShowMessages(std::function<void(const ReceivedMessage& message)> show) {
        show_ = std::move(show);
    }

    const std::vector<ReceivedMessage>& Messages() const { return messages_; }
    // The streams handed out, oldest first (the callback holds one reference on each).
    const std::vector<ComPtr<IStream>>& Streams() const { return streams_; }
    IStream* LastStream() const { return streams_.empty() ? nullptr : streams_.back().get(); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;

    // IWiaTransferCallback
    HRESULT STDMETHODCALLTYPE TransferCallback(LONG lFlags,
                                               WiaTransferParams* pWiaTransferParams) override;
    HRESULT STDMETHODCALLTYPE GetNextStream(LONG lFlags, BSTR bstrItemName, BSTR bstrFullItemName,
                                            IStream** ppDestination) override;

  protected:
    Application() = default;
    ~Application() override = default;
    // Keeps a reference on a stream handed out, as Streams() lists it.
    void Keep(IStream* stream) { streams_.push_back(ComPtr<IStream>::copy(stream)); }
    void ForgetStreams() { streams_.clear(); }

  private:
    std::function<HRESULT(IStream**)> make_;
    std::function<void(const ReceivedMessage&)> show_;
    std::vector<ReceivedMessage> messages_;
    std::vector<ComPtr<IStream>> streams_;
};

}  // namespace simulated
