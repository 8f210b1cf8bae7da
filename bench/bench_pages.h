// Scanned pages for the benchmarks: the ISO sizes from A6 to A3 at 300 and 600 dpi, made as
// complete bottom-up bitmap files of 8, 24 or 32 bits with a busy pattern (so that no pass
// can skip work), and the two references every path is measured against over the same bytes:
// a memcpy and a bare table pass (out[i] = table[in[i]]).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/bitmap_file.h"
#include "platform/com_api.h"
#include "platform/com_ptr.h"

namespace bench_pages {

struct PageSize {
    const char* name;  // e.g. "A4/600"
    LONG width;        // pixels: millimetres / 25.4 x dpi, rounded
    LONG height;
};

// Smallest first, so that a reader of the table sees the cost per pixel as the page grows.
inline const std::vector<PageSize>& PageSizes() {
    static const std::vector<PageSize> sizes = {
        {"A6/300", 1240, 1748}, {"A5/300", 1748, 2480}, {"A6/600", 2480, 3496},
        {"A4/300", 2480, 3508}, {"A3/300", 3508, 4961}, {"A5/600", 3496, 4960},
        {"A4/600", 4960, 7016}, {"A3/600", 7016, 9921},
    };
    return sizes;
}

inline size_t RowBytes(LONG width, int bits) {
    return (static_cast<size_t>(width) * bits + 31) / 32 * 4;
}

// A complete bitmap file: file header, info header, a grey palette for 8 bits, rows.
inline std::vector<uint8_t> MakePageFile(LONG width, LONG height, int bits) {
    const size_t stride = RowBytes(width, bits);
    const size_t palette = bits == 8 ? 256 * 4 : 0;
    const size_t offset = 14 + 40 + palette;
    std::vector<uint8_t> file(offset + stride * static_cast<size_t>(height));

    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfSize = static_cast<DWORD>(file.size());
    fh.bfOffBits = static_cast<DWORD>(offset);
    BITMAPINFOHEADER ih{};
    ih.biSize = 40;
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = static_cast<WORD>(bits);
    ih.biCompression = BI_RGB;
    ih.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(height));
    ih.biXPelsPerMeter = ih.biYPelsPerMeter = 23622;  // 600 dpi
    ih.biClrUsed = bits == 8 ? 256 : 0;
    std::memcpy(file.data(), &fh, sizeof(fh));
    std::memcpy(file.data() + 14, &ih, sizeof(ih));
    for (size_t i = 0; i < palette / 4; ++i) {
        const uint8_t level = static_cast<uint8_t>(i);
        const uint8_t entry[4] = {level, level, level, 0};
        std::memcpy(file.data() + 54 + 4 * i, entry, 4);
    }
    uint8_t* pixels = file.data() + offset;
    for (LONG y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < stride; ++i)
            row[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(y) * 3) ^ (i >> 5));
    }
    return file;
}

// Files are large (an A3 page at 600 dpi and 32 bits is 278 MB): keep one at a time.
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
    DWORD offset = 0;
    std::memcpy(&offset, file.data() + 10, sizeof(offset));
    return offset;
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
template <class Pass>
void MeasureAgainstReferences(benchmark::State& state, References& refs, size_t bytes,
                              size_t pixels, Pass&& pass) {
    double passTotal = 0, tableTotal = 0, memcpyTotal = 0, freshTotal = 0;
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
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["x_table"] = passTotal / tableTotal;
    state.counters["x_memcpy"] = passTotal / memcpyTotal;
    state.counters["x_fresh"] = passTotal / freshTotal;
    state.counters["ns_px"] = passTotal / n / static_cast<double>(pixels) * 1e9;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(n * static_cast<double>(bytes)));
}

}  // namespace bench_pages
