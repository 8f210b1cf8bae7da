/*
 * Plays the receiving end of a transfer: GetNextStream makes a stream, hands it out and keeps a
 * reference in streams_, and TransferCallback counts and prints what is reported about it. The
 * printing methods share barShown_, which records that the cursor stands on an unfinished bar
 * line; EndProgressLine closes that line before other output follows.
 */
#include "tools/tamoscn-scan/scan_app.h"

#include <cstdio>

#include "platform/ref_counted.h"
#include "tools/common/file_streams.h"

HRESULT STDMETHODCALLTYPE ScanApp::QueryInterface(REFIID riid, void** ppv) {
    return AnswerQueryInterface(static_cast<IWiaTransferCallback*>(this), riid, ppv,
                                {&IID_IUnknown, &IID_IWiaTransferCallback});
}
ULONG STDMETHODCALLTYPE ScanApp::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
}
ULONG STDMETHODCALLTYPE ScanApp::Release() {
    return static_cast<ULONG>(InterlockedDecrement(&refs_));
}

HRESULT STDMETHODCALLTYPE ScanApp::GetNextStream(LONG, BSTR, BSTR, IStream** destination) {
    if (!destination)
        return E_POINTER;
    *destination = nullptr;
    ComPtr<IStream> stream;
    // TRUE frees the memory block with the stream's last release, so the reference kept in
    // streams_ is what leaves the data readable after the receiver lets go.
    const HRESULT hr = streamFile_.empty()
                           ? CreateStreamOnHGlobal(nullptr, TRUE, stream.put())
                           : tool_files::CreateFileWriteStream(streamFile_, stream.put());
    if (FAILED(hr))
        return hr;
    *destination = ComPtr<IStream>::copy(stream.get()).detach();
    streams_.push_back(std::move(stream));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ScanApp::TransferCallback(LONG flags, WiaTransferParams* params) {
    if (!params)
        return E_INVALIDARG;
    ++messages_;
    const char* name = params->lMessage == WIA_TRANSFER_MSG_STATUS          ? "status"
                       : params->lMessage == WIA_TRANSFER_MSG_END_OF_STREAM ? "end-of-stream"
                                                                            : "other";
    // A bar takes 47 columns (two brackets, 40 cells, a space, three digits and the percent sign),
    // so 60 blanks wipe it before the message is printed in its place.
    if (barShown_)
        std::printf("\r%60s\r", "");
    std::printf("message %-13s (%ld) percent %3ld bytes %llu flags %ld\n", name,
                static_cast<long>(params->lMessage), static_cast<long>(params->lPercentComplete),
                static_cast<unsigned long long>(params->ulTransferredBytes),
                static_cast<long>(flags));
    barShown_ = false;
    if (progressBar_)
        DrawBar(params->lPercentComplete);
    return S_OK;
}

void ScanApp::DrawBar(LONG percent) {
    if (percent < 0)
        percent = 0;
    if (percent > 100)
        percent = 100;
    char bar[41];
    // 37 percent gives 1480 / 100, so 14 cells; 99 percent gives 39, and only 100 fills all 40.
    const int filled = static_cast<int>(percent * 40 / 100);
    for (int i = 0; i < 40; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[40] = '\0';
    std::printf("[%s] %3ld%%", bar, static_cast<long>(percent));
    // No newline ends the bar, so a line-buffered stdout would hold it back without the flush.
    std::fflush(stdout);
    barShown_ = true;
}

void ScanApp::EndProgressLine() {
    if (barShown_)
        std::printf("\n");
    barShown_ = false;
}
