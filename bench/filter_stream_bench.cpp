// The filter stream as the driver meets it, on an A4 page at 600 dpi written in 64 KiB
// chunks:
//   - pass-through against writing the same chunks straight into the application's stream,
//     the two interleaved in every iteration (x_direct = pass-through / direct);
//   - adjusting mode for a whole page (buffer the chunks, adjust at the end of the stream into
//     a new application stream), against the same chunks written straight into a new
//     application stream (x_direct) and against the bare table pass over the page (x_table).
//   - the filter object's guard of its current filter stream: a pass-through page with one
//     progress message per chunk that reaches the current stream through the guard's claim
//     (as TransferCallback does), against the same with the stream held in a plain holder
//     (no guard), the two interleaved in every iteration (x_unguarded = guarded /
//     unguarded; ns_claim is one claim and its return on their own).
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "bench/bench_pages.h"
#include "filter/filter_stream_slot.h"
#include "filter/kb_filter_stream.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

bool WriteChunks(IStream* stream, const std::vector<uint8_t>& file) {
    for (size_t done = 0; done < file.size(); done += kChunk) {
        const size_t count = std::min(kChunk, file.size() - done);
        if (FAILED(stream->Write(file.data() + done, static_cast<ULONG>(count), nullptr)))
            return false;
    }
    return true;
}

bool Rewind(IStream* stream) {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    return SUCCEEDED(stream->Seek(zero, STREAM_SEEK_SET, nullptr));
}

// A pass-through filter stream on `destination`, with its creator's reference.
ComPtr<IStream> PassThrough(IStream* destination) {
    ComPtr<KBFilterStream> filter = KBFilterStream::Create();
    if (!filter || FAILED(filter->AttachDestination(0, 0, destination)))
        return {};
    return ComPtr<IStream>::attach(filter.detach());
}

// Both variants overwrite one application stream that was written once before, so that they
// differ by the filter stream's forwarding alone, not by the destination's growth.
void BM_PassThroughAgainstDirect(benchmark::State& state, int bits) {
    const bench_pages::PageSize page = bench_pages::PageNamed("A4/600");
    const std::vector<uint8_t>& file = bench_pages::CachedPageFile(page, bits);
    ComPtr<IStream> destination = bench_pages::StreamHolding(file.data(), file.size());
    ComPtr<IStream> filter = destination ? PassThrough(destination.get()) : ComPtr<IStream>();
    if (!filter) {
        state.SkipWithError("no stream");
        return;
    }
    double direct = 0, through = 0;
    bool directFirst = true;
    for (auto _ : state) {
        double times[2] = {};
        for (int k = 0; k < 2; ++k) {
            const bool viaFilter = (k == 0) != directFirst;
            if (!Rewind(destination.get())) {
                state.SkipWithError("seek failed");
                return;
            }
            const auto start = bench_pages::Clock::now();
            const bool ok = WriteChunks(viaFilter ? filter.get() : destination.get(), file);
            times[viaFilter ? 1 : 0] = bench_pages::SecondsSince(start);
            if (!ok) {
                state.SkipWithError("write failed");
                return;
            }
        }
        directFirst = !directFirst;  // neither variant always goes first
        state.SetIterationTime(times[1]);
        direct += times[0];
        through += times[1];
    }
    state.counters["x_direct"] = through / direct;
    state.counters["MB"] = static_cast<double>(file.size()) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_AdjustingWholePage(benchmark::State& state, int bits) {
    const bench_pages::PageSize page = bench_pages::PageNamed("A4/600");
    const std::vector<uint8_t>& file = bench_pages::CachedPageFile(page, bits);
    const size_t offset = bench_pages::PixelOffset(file);
    bench_pages::References refs(file.data() + offset, file.size() - offset);
    double adjusting = 0, direct = 0, table = 0;
    for (auto _ : state) {
        // The same chunks straight into a new application stream.
        {
            ComPtr<IStream> app;
            const auto start = bench_pages::Clock::now();
            if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, app.put())) ||
                !WriteChunks(app.get(), file)) {
                state.SkipWithError("direct write failed");
                return;
            }
            direct += bench_pages::SecondsSince(start);
        }
        // Through a filter stream in adjusting mode, adjusted at the end of the stream.
        {
            const auto start = bench_pages::Clock::now();
            ComPtr<IStream> app;
            ComPtr<KBFilterStream> filter = KBFilterStream::Create();
            if (!filter || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, app.put())) ||
                FAILED(filter->AttachDestination(150, 300, app.get())) ||
                !WriteChunks(filter.get(), file) || !filter->ApplyAdjustments().IsAdjusted()) {
                state.SkipWithError("adjusting transfer failed");
                return;
            }
            filter->ReleaseStreams();
            filter.reset();
            app.reset();
            const double seconds = bench_pages::SecondsSince(start);
            state.SetIterationTime(seconds);
            adjusting += seconds;
        }
        table += refs.TimeTablePass();
    }
    state.counters["x_direct"] = adjusting / direct;
    state.counters["x_table"] = adjusting / table;
    state.counters["MB"] = static_cast<double>(file.size()) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

// What TransferCallback does with the current stream for a progress message of a
// pass-through image: ask its mode and hand the driver's counts on.
ULONG64 MessageStep(KBFilterStream* stream, ULONG64 bytes) {
    return stream->Buffers() ? stream->DeliveredSize() : bytes;
}

void BM_StreamGuardAgainstUnguarded(benchmark::State& state, int bits) {
    const bench_pages::PageSize page = bench_pages::PageNamed("A4/600");
    const std::vector<uint8_t>& file = bench_pages::CachedPageFile(page, bits);
    ComPtr<IStream> destination = bench_pages::StreamHolding(file.data(), file.size());
    ComPtr<KBFilterStream> plain = KBFilterStream::Create();
    ComPtr<KBFilterStream> guarded = KBFilterStream::Create();
    if (!destination || !plain || !guarded ||
        FAILED(plain->AttachDestination(0, 0, destination.get())) ||
        FAILED(guarded->AttachDestination(0, 0, destination.get()))) {
        state.SkipWithError("no stream");
        return;
    }
    FilterStreamSlot slot;
    {
        FilterStreamSlot::Claim claim(slot);
        claim.Stream() = std::move(guarded);
    }
    // One page: every chunk written, then its message.
    auto transfer = [&](bool viaSlot) {
        ULONG64 told = 0;
        for (size_t done = 0; done < file.size(); done += kChunk) {
            const size_t count = std::min(kChunk, file.size() - done);
            if (viaSlot) {
                FilterStreamSlot::Claim claim(slot);
                if (!claim.Held() || FAILED(claim.Stream()->Write(
                                         file.data() + done, static_cast<ULONG>(count), nullptr)))
                    return false;
                told += MessageStep(claim.Stream().get(), done + count);
            } else {
                if (FAILED(plain->Write(file.data() + done, static_cast<ULONG>(count), nullptr)))
                    return false;
                told += MessageStep(plain.get(), done + count);
            }
        }
        benchmark::DoNotOptimize(told);
        return true;
    };
    double unguarded = 0, withGuard = 0;
    bool plainFirst = true;
    for (auto _ : state) {
        double times[2] = {};
        for (int k = 0; k < 2; ++k) {
            const bool viaSlot = (k == 0) != plainFirst;
            if (!Rewind(destination.get())) {
                state.SkipWithError("seek failed");
                return;
            }
            const auto start = bench_pages::Clock::now();
            const bool ok = transfer(viaSlot);
            times[viaSlot ? 1 : 0] = bench_pages::SecondsSince(start);
            if (!ok) {
                state.SkipWithError("write failed");
                return;
            }
        }
        plainFirst = !plainFirst;
        state.SetIterationTime(times[1]);
        unguarded += times[0];
        withGuard += times[1];
    }
    // One claim and its return alone, many times over.
    constexpr int kClaims = 1000000;
    const auto start = bench_pages::Clock::now();
    for (int i = 0; i < kClaims; ++i) {
        FilterStreamSlot::Claim claim(slot);
        benchmark::DoNotOptimize(claim.Stream().get());
    }
    state.counters["ns_claim"] = bench_pages::SecondsSince(start) * 1e9 / kClaims;
    state.counters["x_unguarded"] = withGuard / unguarded;
    state.counters["chunks"] = static_cast<double>((file.size() + kChunk - 1) / kChunk);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

BENCHMARK_CAPTURE(BM_PassThroughAgainstDirect, grey_A4_600, 8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_PassThroughAgainstDirect, rgb24_A4_600, 24)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_AdjustingWholePage, grey_A4_600, 8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(0.5);
BENCHMARK_CAPTURE(BM_AdjustingWholePage, rgb24_A4_600, 24)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(0.5);
BENCHMARK_CAPTURE(BM_StreamGuardAgainstUnguarded, grey_A4_600, 8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_StreamGuardAgainstUnguarded, rgb24_A4_600, 24)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);

}  // namespace
