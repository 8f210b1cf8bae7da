// The filter's own live memory at its peak during one whole acquisition in adjusting mode
// (the driver writes the page in 64 KiB chunks through the filter, which adjusts it at the
// end of the stream into the application's stream), counted by the host platform layer's
// allocation accounting: the memory buffer stream, the engine's working memory, the GDI+
// bitmaps and the application's destination stream. Reported as peak_x, a multiple of the
// bitmap file's size; the application's stream is still held when the peak is read.
//
// Each benchmark runs one acquisition: the figure is a count, not a time.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_pages.h"
#include "filter/image_filter.h"
#include "platform/host/fault_injection.h"
#include "tests/doubles/fake_app_callback.h"
#include "tests/doubles/fake_driver.h"
#include "tests/doubles/fake_item.h"

namespace {

using bench_pages::PageSize;

void AcquirePage(benchmark::State& state, const PageSize& page, int bits) {
    const std::vector<uint8_t>& file = bench_pages::CachedPageFile(page, bits);
    // The cached file beside the acquisition's own peak (at most 4.4 times the file).
    if (!bench_pages::EnoughMemoryFor(state, file.size(), 5.5))
        return;
    for (auto _ : state) {
        ComPtr<FakeItem> item = FakeItem::Create();
        item->SetScanItem(150, 300);
        ComPtr<FakeAppCallback> app = FakeAppCallback::Create();
        ComPtr<ImageFilter> filter = ImageFilter::Create();
        if (!filter) {
            state.SkipWithError("no filter");
            return;
        }
        if (FAILED(filter->InitializeFilter(item.get(), app.get()))) {
            state.SkipWithError("InitializeFilter failed");
            return;
        }

        const size_t liveBefore = host_faults::LiveBytes();
        host_faults::ResetPeak();
        const DriverResult run =
            RunDriverTransfer(static_cast<IWiaTransferCallback*>(filter.get()), file);
        const size_t peak = host_faults::PeakBytes() - liveBefore;
        const size_t held = host_faults::LiveBytes() - liveBefore;
        if (run.endOfStreamAnswer != S_OK || !app->LastStream()) {
            state.SkipWithError("acquisition failed");
            return;
        }
        state.counters["peak_x"] = static_cast<double>(peak) / static_cast<double>(file.size());
        state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
        state.counters["after_x"] = static_cast<double>(held) / static_cast<double>(file.size());
        state.counters["MB"] = static_cast<double>(file.size()) / 1e6;
    }
}

const bool kRegistered = [] {
    bench_pages::RegisterPageBenchmarks(
        "MemoryPeak", AcquirePage,
        [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(1); });
    return true;
}();

}  // namespace
