// The engine's two paths on whole pages from A6 to A3 at 300 and 600 dpi, memory stream to
// memory stream, each iteration interleaved with a memcpy and a bare table pass over the
// page's pixel bytes, so that the ratios (x_table, x_memcpy) come from the same run and the
// same moment. ns_px shows whether the cost per pixel stays flat as the page grows.
//
// The destination is written once before timing, so the timed runs overwrite it in place;
// the engine reads the whole file where it lies, as it reads the filter's buffer at the end of a
// page.
// Colour pages are mapped from that buffer through the level table; each iteration also runs
// the colour path's decoder route (the page decoded and drawn whole, forced), and
// x_decoder_route is the table route's time over the decoder route's, from the same run.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/bench_pages.h"
#include "engine/bitmap_file/bitmap_file_page.h"

namespace {

using bench_pages::PageSize;

constexpr LONG kBrightness = 150;
constexpr LONG kContrast = 300;

void AdjustPage(benchmark::State& state, const PageSize& page, int bits) {
    const std::vector<uint8_t>& file = bench_pages::CachedPageFile(page, bits);
    // The cached file, the destination stream, the references' three buffers,
    // and for colour the two bitmaps of the platform's drawing.
    if (!bench_pages::EnoughMemoryFor(state, file.size(), bits == 8 ? 6.5 : 8.5))
        return;
    ComPtr<IStream> destination;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, destination.put()))) {
        state.SkipWithError("no stream");
        return;
    }
    Adjustment adjustment{kBrightness, kContrast};
    auto pass = [&] {
        return AdjustBitmapPage(file.data(), file.size(), SourceForm::kBitmapFile,
                                destination.get(), adjustment)
            .IsAdjusted();
    };
    if (!pass()) {
        state.SkipWithError("adjustment failed");
        return;
    }
    const size_t offset = bench_pages::PixelOffset(file);
    bench_pages::References refs(file.data() + offset, file.size() - offset);
    std::function<bool()> decoderRoute;
    if (bits != 8) {
        decoderRoute = [&] {
            adjustment.route = ColourRoute::kDecoderWholePage;
            const bool ok = pass();
            adjustment.route = ColourRoute::kAutomatic;
            return ok;
        };
    }
    bench_pages::MeasureAgainstReferences(
        state, refs, file.size() - offset,
        static_cast<size_t>(page.width) * static_cast<size_t>(page.height), pass, decoderRoute,
        "x_decoder_route");
}

// One benchmark per depth and page size: Page/grey/A4/600, Page/rgb24/..., Page/rgb32/...
const bool kRegistered = [] {
    bench_pages::RegisterPageBenchmarks("Page", AdjustPage, [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);
    });
    return true;
}();

}  // namespace
