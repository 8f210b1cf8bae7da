// The filter's own live memory at its peak during one whole acquisition in adjusting mode
// (the driver writes the page in 64 KiB chunks through the filter, which adjusts it at the
// end of the stream into the application's stream), counted by the host platform layer's
// allocation accounting: the memory buffer stream, the engine's working memory, the GDI+
// bitmaps and the application's destination stream. Reported as peak_x, a multiple of the
// bitmap file's size; the application's stream is still held when the peak is read.
//
// Each benchmark runs one acquisition: the figure is a count, not a time. Plain colour pages
// are mapped from the filter's buffer through the level table. The filter always lets the
// engine choose the route,
// so the routes are set side by side at the engine: the page in the filter's kind of buffer,
// adjusted on each route into a new application stream, gives decoder_peak_x (the decoder
// route forced: decoded and drawn whole) and x_decoder_peak (the automatic route's peak
// against it), from the same run.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_pages.h"
#include "engine/adjust_page.h"
#include "engine/page_forms.h"
#include "filter/image_filter.h"
#include "platform/host/fault_injection.h"
#include "platform/memory_stream.h"
#include "tests/doubles/fake_app_callback.h"
#include "tests/doubles/fake_item.h"
#include "tools/common/simulated_driver.h"

namespace {

using bench_pages::PageSize;

struct Acquisition {
    bool ok = false;
    const char* error = nullptr;
    size_t peak = 0;  // beyond what was live before
    size_t held = 0;  // still live after, the application's stream included
};

// One whole acquisition of `file` in adjusting mode through a new filter.
Acquisition Acquire(const std::vector<uint8_t>& file) {
    Acquisition result;
    ComPtr<FakeItem> item = FakeItem::Create();
    item->SetScanItem(150, 300);
    ComPtr<FakeAppCallback> app = FakeAppCallback::Create();
    ComPtr<ImageFilter> filter = ImageFilter::Create();
    if (!filter) {
        result.error = "no filter";
        return result;
    }
    if (FAILED(filter->InitializeFilter(item.get(), app.get()))) {
        result.error = "InitializeFilter failed";
        return result;
    }
    const size_t liveBefore = host_faults::LiveBytes();
    host_faults::ResetPeak();
    const simulated::TransferRecord run =
        simulated::RunDriverTransfer(static_cast<IWiaTransferCallback*>(filter.get()), file);
    result.peak = host_faults::PeakBytes() - liveBefore;
    result.held = host_faults::LiveBytes() - liveBefore;
    if (run.endOfStreamAnswer != S_OK || !app->LastStream()) {
        result.error = "acquisition failed";
        return result;
    }
    result.ok = true;
    return result;
}

// The end of one acquisition at the engine: the page in a buffer of the filter's kind, adjusted
// on `route` into a new application stream. The peak counts the buffer too.
Acquisition AdjustAtEngine(const std::vector<uint8_t>& file, ColourRoute route) {
    Acquisition result;
    const size_t liveBefore = host_faults::LiveBytes();
    host_faults::ResetPeak();
    {
        ComPtr<IStream> buffer;
        ComPtr<IStream> destination;
        if (FAILED(CreateMemoryStream(buffer.put())) ||
            FAILED(buffer->Write(file.data(), static_cast<ULONG>(file.size()), nullptr)) ||
            FAILED(CreateStreamOnHGlobal(nullptr, TRUE, destination.put()))) {
            result.error = "no stream";
            return result;
        }
        Adjustment adjustment{150, 300};
        adjustment.route = route;
        const PageForm& form = *RegisteredPageForms().ForItemFormat(WiaImgFmt_BMP);
        if (!AdjustPage(form, buffer.get(), destination.get(), adjustment).IsAdjusted()) {
            result.error = "adjustment failed";
            return result;
        }
    }
    result.peak = host_faults::PeakBytes() - liveBefore;
    result.ok = true;
    return result;
}

void AcquirePage(benchmark::State& state, const PageSize& page, int bits) {
    const std::vector<uint8_t>& file = bench_pages::CachedPageFile(page, bits);
    // The cached file beside the acquisition's own peak (at most 4.4 times the file).
    if (!bench_pages::EnoughMemoryFor(state, file.size(), 5.5))
        return;
    const double fileBytes = static_cast<double>(file.size());
    for (auto _ : state) {
        const Acquisition taken = Acquire(file);
        if (!taken.ok) {
            state.SkipWithError(taken.error);
            return;
        }
        state.counters["peak_x"] = static_cast<double>(taken.peak) / fileBytes;
        state.counters["peak_MB"] = static_cast<double>(taken.peak) / 1e6;
        state.counters["after_x"] = static_cast<double>(taken.held) / fileBytes;
        state.counters["MB"] = fileBytes / 1e6;
        if (bits == 8)
            continue;
        const Acquisition automatic = AdjustAtEngine(file, ColourRoute::kAutomatic);
        const Acquisition decoded = AdjustAtEngine(file, ColourRoute::kDecoderWholePage);
        if (!automatic.ok || !decoded.ok) {
            state.SkipWithError(automatic.ok ? decoded.error : automatic.error);
            return;
        }
        state.counters["decoder_peak_x"] = static_cast<double>(decoded.peak) / fileBytes;
        state.counters["x_decoder_peak"] =
            static_cast<double>(automatic.peak) / static_cast<double>(decoded.peak);
    }
}

const bool kRegistered = [] {
    bench_pages::RegisterPageBenchmarks(
        "MemoryPeak", AcquirePage,
        [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(1); });
    return true;
}();

}  // namespace
