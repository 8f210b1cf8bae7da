// The simulated application: its IWiaTransferCallback hands out a memory stream for each
// image (or a stream on the output file, for an application that saves straight to disk), prints a
// line for every message it is told (and a progress bar on a terminal), and keeps the streams so
// that the tool can save what arrived.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/wia_api.h"

class ScanApp final : public IWiaTransferCallback {
  public:
    // With `streamFile`, every stream handed out writes into that file (created or emptied).
    explicit ScanApp(bool progressBar, std::string streamFile = std::string())
        : progressBar_(progressBar), streamFile_(std::move(streamFile)) {}

    IStream* LastStream() const { return streams_.empty() ? nullptr : streams_.back().get(); }
    size_t MessageCount() const { return messages_; }
    LONG References() const { return refs_; }
    void EndProgressLine();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE TransferCallback(LONG flags, WiaTransferParams* params) override;
    HRESULT STDMETHODCALLTYPE GetNextStream(LONG flags, BSTR itemName, BSTR fullItemName,
                                            IStream** destination) override;

  private:
    void DrawBar(LONG percent);

    bool progressBar_;
    std::string streamFile_;
    bool barShown_ = false;
    LONG volatile refs_ = 1;  // the tool's own
    size_t messages_ = 0;
    std::vector<ComPtr<IStream>> streams_;
};
