// A whole A4 colour page (600 dpi, 24-bit: 4960 x 7016 pixels, about 104 MB) written into our
// memory stream in 64 KiB pieces, as a driver writes it, against the floor: one memcpy of the
// same bytes into a buffer sized and touched beforehand. Compare the two in one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/memory_stream.h"

namespace {

constexpr size_t kPageBytes = 54 + size_t{4960} * 3 * 7016;
constexpr ULONG kPiece = 64 * 1024;

const std::vector<uint8_t>& Page() {
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> bytes(kPageBytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        return bytes;
    }();
    return page;
}

void BM_MemoryStreamPageIn64KiBWrites(benchmark::State& state) {
    const std::vector<uint8_t>& page = Page();
    for (auto _ : state) {
        ComPtr<IStream> stream;
        if (FAILED(CreateMemoryStream(stream.put()))) {
            state.SkipWithError("CreateMemoryStream failed");
            break;
        }
        for (size_t done = 0; done < page.size(); done += kPiece) {
            const size_t count = page.size() - done < kPiece ? page.size() - done : kPiece;
            if (FAILED(stream->Write(page.data() + done, static_cast<ULONG>(count), nullptr))) {
                state.SkipWithError("Write failed");
                break;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_MemoryStreamPageIn64KiBWrites)->Unit(benchmark::kMillisecond);

void BM_MemcpyPageIntoPresizedBuffer(benchmark::State& state) {
    const std::vector<uint8_t>& page = Page();
    std::vector<uint8_t> target(page.size(), 1);  // sized and touched outside the timing
    for (auto _ : state) {
        std::memcpy(target.data(), page.data(), page.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_MemcpyPageIntoPresizedBuffer)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The same memcpy into memory fresh from the allocator each time: the page faults that any
// new buffer of this size pays, which the stream's own figure includes.
void BM_MemcpyPageIntoFreshBuffer(benchmark::State& state) {
    const std::vector<uint8_t>& page = Page();
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> target(new uint8_t[page.size()]);
        std::memcpy(target.get(), page.data(), page.size());
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_MemcpyPageIntoFreshBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
