// The filter's own live memory at its peak during one whole acquisition in adjusting mode
// (the driver writes the page in 64 KiB chunks through the filter, which adjusts it at the
// end of the stream into the application's stream), counted by the host platform layer's
// allocation accounting: the memory buffer stream, the engine's working memory, the GDI+
// bitmaps and the application's destination stream. Reported as peak_x, a multiple of the
// bitmap file's size; the application's stream is still held when the peak is read.
//
// Each benchmark runs one acquisition: the figure is a count, not a time. Colour pages are
// drawn from the filter's buffer in bands; a second acquisition of the same page with the
// colour path's decoder route forced (decoded and drawn whole) gives decoder_peak_x beside
// it, from the same run.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_pages.h"
#include "engine/colour_route.h"
#include "filter/image_filter.h"
#include "platform/host/fault_injection.h"
#include "tests/doubles/fake_app_callback.h"
#include "tests/doubles/fake_driver.h"
#include "tests/doubles/fake_item.h"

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
    const DriverResult run =
        RunDriverTransfer(static_cast<IWiaTransferCallback*>(filter.get()), file);
    result.peak = host_faults::PeakBytes() - liveBefore;
    result.held = host_faults::LiveBytes() - liveBefore;
    if (run.endOfStreamAnswer != S_OK || !app->LastStream()) {
        result.error = "acquisition failed";
        return result;
    }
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
        SetColourRoute(ColourRoute::kDecoderWholePage);
        const Acquisition decoded = Acquire(file);
        SetColourRoute(ColourRoute::kAutomatic);
        if (!decoded.ok) {
            state.SkipWithError(decoded.error);
            return;
        }
        state.counters["decoder_peak_x"] = static_cast<double>(decoded.peak) / fileBytes;
        state.counters["x_decoder_peak"] =
            static_cast<double>(taken.peak) / static_cast<double>(decoded.peak);
    }
}

const bool kRegistered = [] {
    bench_pages::RegisterPageBenchmarks(
        "MemoryPeak", AcquirePage,
        [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(1); });
    return true;
}();

}  // namespace
