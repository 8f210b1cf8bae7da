// Scanned pages for the benchmarks: the ISO sizes from A6 to A3 at 300, 600 and 1200 dpi, made as
// complete bottom-up bitmap files of 8, 24 or 32 bits with a busy pattern (so that no pass
// can skip work), and the two references every path is measured against over the same bytes:
// a memcpy and a bare table pass (out[i] = table[in[i]]).
#pragma once

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/bitmap_file.h"
#include "platform/bitmap_format.h"
#include "platform/com_api.h"
#include "platform/com_ptr.h"

namespace bench_pages {

struct PageSize {
    const char* name;  // e.g. "A4/600"
    LONG width;        // pixels: millimetres / 25.4 x dpi, rounded
    LONG height;
};

// Smallest first, so that a reader of the table sees the cost per pixel as the page grows.
// The 1200 dpi pages are benchmarked in grey and 24 bits (PageDepths).
inline const std::vector<PageSize>& PageSizes() {
    static const std::vector<PageSize> sizes = {
        {"A6/300", 1240, 1748},   {"A5/300", 1748, 2480},    {"A6/600", 2480, 3496},
        {"A4/300", 2480, 3508},   {"A3/300", 3508, 4961},    {"A5/600", 3496, 4960},
        {"A4/600", 4960, 7016},   {"A3/600", 7016, 9921},    {"A5/1200", 6992, 9920},
        {"A4/1200", 9920, 14032}, {"A3/1200", 14032, 19843},
    };
    return sizes;
}

inline const PageSize& PageNamed(const std::string& name) {
    for (const PageSize& page : PageSizes())
        if (name == page.name)
            return page;
    return PageSizes().front();
}

struct PageDepth {
    const char* name;  // grey, rgb24, rgb32
    int bits;
};

// The depths a page is benchmarked at: 32 bits up to 600 dpi only (an A3 page at 1200 dpi
// and 32 bits is 1.1 GB, and adds nothing the 24-bit page does not show).
inline std::vector<PageDepth> PageDepths(const PageSize& page) {
    const bool highResolution = std::string(page.name).find("/1200") != std::string::npos;
    std::vector<PageDepth> depths = {{"grey", 8}, {"rgb24", 24}};
    if (!highResolution)
        depths.push_back({"rgb32", 32});
    return depths;
}

// Registers `prefix`/depth/page (e.g. Page/grey/A4/600) for every depth and page size, depth
// by depth and smallest page first, running run(state, page, bits); configure(benchmark)
// sets its unit, timing and iterations.
template <class Run, class Configure>
void RegisterPageBenchmarks(const std::string& prefix, Run run, Configure configure) {
    for (const char* depth : {"grey", "rgb24", "rgb32"}) {
        for (const PageSize& page : PageSizes()) {
            for (const PageDepth& d : PageDepths(page)) {
                if (std::string(d.name) != depth)
                    continue;
                const int bits = d.bits;
                configure(benchmark::RegisterBenchmark(
                    (prefix + "/" + d.name + "/" + page.name).c_str(),
                    [run, page, bits](benchmark::State& state) { run(state, page, bits); }));
            }
        }
    }
}

// Physical memory the system can still give, in bytes (0 if unknown).
inline uint64_t AvailableMemoryBytes() {
    std::FILE* info = std::fopen("/proc/meminfo", "r");
    if (!info)
        return 0;
    char line[256];
    uint64_t kib = 0;
    while (std::fgets(line, sizeof(line), info))
        if (std::sscanf(line, "MemAvailable: %" SCNu64 " kB", &kib) == 1)
            break;
    std::fclose(info);
    return kib * 1024;
}

// False, with the benchmark skipped and the reason told, when a run that holds `copies` times
// `fileBytes` at once cannot have that much memory here: a size that cannot run is said so,
// not left out silently.
inline bool EnoughMemoryFor(benchmark::State& state, size_t fileBytes, double copies) {
    const double needed = static_cast<double>(fileBytes) * copies;
    const uint64_t available = AvailableMemoryBytes();
    if (available == 0 || needed < static_cast<double>(available) * 0.9)
        return true;
    const std::string why = "needs about " + std::to_string(static_cast<int>(needed / 1e6)) +
                            " MB, " + std::to_string(available / 1000000) + " MB available";
    state.SkipWithError(why.c_str());
    return false;
}

inline size_t RowBytes(LONG width, int bits) {
    return static_cast<size_t>(bitmap_format::RowBytes(static_cast<uint64_t>(width), bits));
}

// A complete bitmap file: file header, info header, a grey palette for 8 bits, rows.
inline std::vector<uint8_t> MakePageFile(LONG width, LONG height, int bits) {
    const size_t stride = RowBytes(width, bits);
    const DWORD paletteEntries = bits == 8 ? 256 : 0;
    // 23622 pixels a metre: 600 dpi.
    const bitmap_format::Headers headers = bitmap_format::UncompressedHeaders(
        width, height, static_cast<WORD>(bits), paletteEntries, 23622);
    const size_t offset = headers.file.bfOffBits;
    std::vector<uint8_t> file(headers.file.bfSize);
    bitmap_format::StoreHeaders(headers, file.data());
    for (DWORD i = 0; i < paletteEntries; ++i) {
        const uint8_t level = static_cast<uint8_t>(i);
        const uint8_t entry[4] = {level, level, level, 0};
        std::memcpy(file.data() + bitmap_format::kHeadersBytes + 4 * i, entry, 4);
    }
    uint8_t* pixels = file.data() + offset;
    for (LONG y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < stride; ++i)
            row[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(y) * 3) ^ (i >> 5));
    }
    return file;
}

// Files are large (an A3 page at 1200 dpi and 24 bits is 835 MB): keep one at a time.
inline const std::vector<uint8_t>& CachedPageFile(const PageSize& page, int bits) {
    static std::string key;
    static std::vector<uint8_t> file;
    const std::string wanted = std::string(page.name) + "/" + std::to_string(bits);
    if (key != wanted) {
        file.clear();
        file.shrink_to_fit();
        file = MakePageFile(page.width, page.height, bits);
        key = wanted;
    }
    return file;
}

inline size_t PixelOffset(const std::vector<uint8_t>& file) {
    return bitmap_format::ReadFileHeader(file.data()).bfOffBits;
}

inline ComPtr<IStream> StreamHolding(const uint8_t* bytes, size_t count) {
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())))
        return {};
    if (FAILED(stream->Write(bytes, static_cast<ULONG>(count), nullptr)))
        return {};
    return stream;
}

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The two references over `count` bytes, in buffers sized and touched once, outside the
// timing. Each Time* call runs its pass once and returns the seconds it took.
class References {
  public:
    explicit References(const uint8_t* bytes, size_t count)
        : in_(bytes, bytes + count), out_(count, 1) {
        for (int i = 0; i < 256; ++i)
            table_[i] = static_cast<uint8_t>(255 - i);
        benchmark::DoNotOptimize(table_);
    }

    double TimeMemcpy() {
        const Clock::time_point start = Clock::now();
        std::memcpy(out_.data(), in_.data(), in_.size());
        benchmark::DoNotOptimize(out_.data());
        benchmark::ClobberMemory();
        return SecondsSince(start);
    }

    double TimeTablePass() {
        const Clock::time_point start = Clock::now();
        const uint8_t* src = in_.data();
        uint8_t* dst = out_.data();
        const size_t n = in_.size();
        for (size_t i = 0; i < n; ++i)
            dst[i] = table_[src[i]];
        benchmark::DoNotOptimize(out_.data());
        benchmark::ClobberMemory();
        return SecondsSince(start);
    }

    // The table pass into memory fresh from the allocator, as every call of a path that must
    // allocate its output gets it: the first touch of each page is part of the cost.
    double TimeFreshTablePass() {
        const Clock::time_point start = Clock::now();
        std::unique_ptr<uint8_t[]> fresh(new uint8_t[in_.size()]);
        const uint8_t* src = in_.data();
        uint8_t* dst = fresh.get();
        const size_t n = in_.size();
        for (size_t i = 0; i < n; ++i)
            dst[i] = table_[src[i]];
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
        fresh.reset();
        return SecondsSince(start);
    }

  private:
    std::vector<uint8_t> in_;
    std::vector<uint8_t> out_;
    uint8_t table_[256];
};

// Runs `pass` (returns false on failure) once per iteration, interleaved with both
// references over `bytes`, and reports the pass's time (manual time) with the ratios
// x_table = pass / table pass and x_memcpy = pass / memcpy, the pass's nanoseconds per pixel
// and bytes per second; also x_fresh = pass / a table pass into freshly allocated memory.
//
// With `beside` (a second pass over the same page, e.g. another route), each iteration runs
// it too, and `besideCounter` = pass / beside comes from the same run; its own time per
// iteration is reported as beside_ms.
template <class Pass>
void MeasureAgainstReferences(benchmark::State& state, References& refs, size_t bytes,
                              size_t pixels, Pass&& pass,
                              const std::function<bool()>& beside = nullptr,
                              const char* besideCounter = "x_beside") {
    double passTotal = 0, tableTotal = 0, memcpyTotal = 0, freshTotal = 0, besideTotal = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const bool ok = pass();
        const double seconds = SecondsSince(start);
        if (!ok) {
            state.SkipWithError("the pass failed");
            return;
        }
        state.SetIterationTime(seconds);
        passTotal += seconds;
        tableTotal += refs.TimeTablePass();
        memcpyTotal += refs.TimeMemcpy();
        freshTotal += refs.TimeFreshTablePass();
        if (beside) {
            const Clock::time_point from = Clock::now();
            if (!beside()) {
                state.SkipWithError("the pass beside failed");
                return;
            }
            besideTotal += SecondsSince(from);
        }
    }
    const double n = static_cast<double>(state.iterations());
    if (beside) {
        state.counters[besideCounter] = passTotal / besideTotal;
        state.counters["beside_ms"] = besideTotal / n * 1e3;
    }
    state.counters["x_table"] = passTotal / tableTotal;
    state.counters["x_memcpy"] = passTotal / memcpyTotal;
    state.counters["x_fresh"] = passTotal / freshTotal;
    state.counters["ns_px"] = passTotal / n / static_cast<double>(pixels) * 1e9;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(n * static_cast<double>(bytes)));
}

}  // namespace bench_pages
