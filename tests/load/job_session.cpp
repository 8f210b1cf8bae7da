/*
 * Runs scan jobs one after another through a single image filter, with fakes for the item and the
 * application, and records what the application received. Run initialises the filter with a fresh
 * pair of fakes, sends the job through as a preview or as a driver's transfer, then reads back the
 * application's last stream. The filter may hold a pair until the next initialisation or its own
 * release, so the session keeps that pair and counts its references at that point. Broken
 * expectations become text in the outcome, and CompareOutcomes sets an outcome against a reference
 * one.
 */
#include "tests/load/job_session.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "tests/support/test_printers.h"
#include "tools/common/simulated_driver.h"

namespace load {

namespace {

// The stream's whole content, read from the start (no GoogleTest helpers: any thread).
HRESULT StreamContent(IStream* stream, std::vector<uint8_t>* bytes) {
    STATSTG stat = {};
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    // Reading starts at the stream's current position, which the writer left wherever it stopped,
    // so it is moved to the start first.
    LARGE_INTEGER start = {};
    hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return hr;
    bytes->resize(static_cast<size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    hr = bytes->empty() ? S_OK
                        : stream->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &read);
    if (FAILED(hr))
        return hr;
    // A short read shrinks the buffer to what was really read; an empty stream skips the read and
    // ends at size 0.
    bytes->resize(read);
    return S_OK;
}

// Makes a memory stream that frees its memory with its last reference, and rewinds it so that the
// filter reads from the first byte.
HRESULT StreamOf(const std::vector<uint8_t>& bytes, ComPtr<IStream>* stream) {
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream->put());
    if (FAILED(hr))
        return hr;
    ULONG written = 0;
    hr = (*stream)->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (FAILED(hr))
        return hr;
    LARGE_INTEGER start = {};
    return (*stream)->Seek(start, STREAM_SEEK_SET, nullptr);
}

// A preview's child item at 300 dpi with room for previews up to 8.5 x 11 inches.
ComPtr<FakeItem> PreviewItem(const Job& job) {
    return MakePreviewChild(job.brightness, job.contrast, 300, job.scanArea);
}

// The width sits at offset 18 of a BMP file: 14 bytes of file header and 4 of the info header's
// size. It is copied out because that offset is not aligned for a LONG; the file must have at
// least 22 bytes.
LONG FileWidth(const std::vector<uint8_t>& file) {
    LONG value = 0;
    std::memcpy(&value, file.data() + 18, sizeof value);
    return value;
}

LONG FileHeight(const std::vector<uint8_t>& file) {
    LONG value = 0;
    std::memcpy(&value, file.data() + 22, sizeof value);
    // A negative height marks a bitmap stored top row first; its size is the magnitude.
    return value < 0 ? -value : value;
}

// Keeps the first problem, as later ones are often its consequences.
void Note(std::string* problems, const std::string& problem) {
    if (problems->empty())
        *problems = problem;
}

}  // namespace

// Returns an empty string when the two agree, otherwise the first difference, going from the
// result to the bytes told, the size and then the content.
std::string CompareOutcomes(const JobOutcome& outcome, const JobOutcome& reference) {
    if (outcome.hr != reference.hr)
        return "result " + test_printers::HResultText(outcome.hr) + ", alone " +
               test_printers::HResultText(reference.hr);
    if (outcome.told != reference.told) {
        return "told " + std::to_string(outcome.told) + " bytes, alone " +
               std::to_string(reference.told);
    }
    if (outcome.received.size() != reference.received.size()) {
        return "received " + std::to_string(outcome.received.size()) + " bytes, alone " +
               std::to_string(reference.received.size());
    }
    if (outcome.received == reference.received)
        return std::string();
    // Both sizes are equal by now, so one index is valid in both buffers.
    for (size_t i = 0; i < outcome.received.size(); ++i) {
        if (outcome.received[i] != reference.received[i]) {
            return "first different byte at offset " + std::to_string(i) + " of " +
                   std::to_string(outcome.received.size());
        }
    }
    return std::string();
}

JobSession::JobSession(ComPtr<IWiaImageFilter> filter) : filter_(std::move(filter)) {}

// Drops the text Close returns; a caller who wants to know about kept references calls Close
// first, after which this finds nothing left to check.
JobSession::~JobSession() {
    Close();
}

// A count of 1 is the session's own reference, so anything above it is still held elsewhere. Both
// pointers are then reset, so each pair is judged once.
std::string JobSession::CheckDoublesReleased() {
    std::string problem;
    if (item_ && item_->References() != 1)
        problem = "the item kept " + std::to_string(item_->References() - 1) + " reference(s)";
    if (app_ && app_->References() != 1) {
        Note(&problem,
             "the application kept " + std::to_string(app_->References() - 1) + " reference(s)");
    }
    item_.reset();
    app_.reset();
    return problem;
}

std::string JobSession::Close() {
    // The filter goes first: while it lives it may rightly hold the last job's fakes, and they
    // would be counted as kept.
    filter_.reset();
    return CheckDoublesReleased();
}

JobOutcome JobSession::Run(const Job& job) {
    JobOutcome outcome;
    if (!filter_) {
        outcome.problem = "no filter";
        return outcome;
    }
    // The new pair stays in locals until the old one in `item_` and `app_` has been checked.
    ComPtr<FakeItem> item = FakeItem::Create();
    ComPtr<FakeAppCallback> app = FakeAppCallback::Create();
    if (!item || !app) {
        outcome.hr = E_OUTOFMEMORY;
        return outcome;
    }
    item->SetScanItem(job.brightness, job.contrast);
    outcome.hr = filter_->InitializeFilter(item.get(), app.get());
    // The filter has let the previous job's doubles go.
    Note(&outcome.problem, CheckDoublesReleased());
    // Stored even when the initialisation failed, so the next check also covers references taken
    // by a failed call.
    item_ = std::move(item);
    app_ = std::move(app);
    if (FAILED(outcome.hr))
        return outcome;

    if (job.kind->preview) {
        ComPtr<FakeItem> child = PreviewItem(job);
        ComPtr<IStream> input;
        outcome.hr = child ? StreamOf(job.file, &input) : E_OUTOFMEMORY;
        if (SUCCEEDED(outcome.hr)) {
            const RECT extents = {0, 0, FileWidth(job.file), FileHeight(job.file)};
            outcome.hr = filter_->FilterPreviewImage(0, child.get(), extents, input.get());
        }
        // The filter has no claim on the input or the child once the call returns, so these are
        // counted at once, unlike the item and the application.
        if (input && ReferencesOf(input.get()) != 1)
            Note(&outcome.problem, "the preview's input stream was kept");
        if (child && child->References() != 1)
            Note(&outcome.problem, "the preview's child item was kept");
    } else {
        ComPtr<IWiaTransferCallback> driverSide;
        outcome.hr = filter_->QueryInterface(IID_IWiaTransferCallback, driverSide.put_void());
        if (SUCCEEDED(outcome.hr)) {
            const simulated::TransferRecord result =
                simulated::RunDriverTransfer(driverSide.get(), job.file);
            // The earliest failure becomes the result: no stream, then a failed write, then a
            // missing end of stream as E_ABORT; otherwise the answer to the end of stream counts.
            outcome.hr = FAILED(result.getNextStream)  ? result.getNextStream
                         : FAILED(result.writeFailure) ? result.writeFailure
                         : !result.endOfStreamSent     ? E_ABORT
                                                       : result.endOfStreamAnswer;
        }
        const std::vector<ReceivedMessage>& messages = app_->Messages();
        if (!messages.empty())
            outcome.told = messages.back().params.ulTransferredBytes;
        if (SUCCEEDED(outcome.hr) && (messages.empty() || messages.back().params.lMessage !=
                                                              WIA_TRANSFER_MSG_END_OF_STREAM)) {
            Note(&outcome.problem, "the last message was not the end of stream");
        }
    }

    // Read whatever the result was, so the partial output of a failed job can be compared too. The
    // transfer interface is out of scope by now and cannot disturb the count below.
    if (IStream* stream = app_->LastStream()) {
        const HRESULT read = StreamContent(stream, &outcome.received);
        if (FAILED(read))
            Note(&outcome.problem,
                 "the application's stream could not be read: " + test_printers::HResultText(read));
        if (ReferencesOf(stream) != 1)
            Note(&outcome.problem, "the application's stream is still held by the filter");
    } else if (SUCCEEDED(outcome.hr)) {
        Note(&outcome.problem, "the application got no stream");
    }
    // Previews are left out because `told` is set in the transfer branch alone.
    if (!job.kind->preview && SUCCEEDED(outcome.hr) && outcome.told != outcome.received.size()) {
        Note(&outcome.problem, "told " + std::to_string(outcome.told) + " bytes, received " +
                                   std::to_string(outcome.received.size()));
    }
    // Done last, since `stream` above is a bare pointer that relies on the application's
    // reference.
    app_->ForgetStreams();
    return outcome;
}

}  // namespace load
