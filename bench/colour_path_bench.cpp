// The colour-matrix path on a 24-bit A4 page at 600 dpi (4960 x 7016), memory stream to
// memory stream, beside two references over the same pixel bytes: a plain memcpy and a bare
// table pass (out[i] = table[in[i]]). Compare the three times from one run.
//
// The destination stream is written once before timing, so the timed runs overwrite it in
// place instead of growing it.
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/adjust_bitmap_stream.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"
#include "platform/com_ptr.h"

namespace {

constexpr LONG kWidth = 4960;
constexpr LONG kHeight = 7016;
// Rounds a row up to a multiple of four bytes, as bitmap rows require. Here 4960 * 3 = 14880
// already is one, so rows carry no padding and kPixelBytes is 14880 * 7016 = 104398080.
constexpr size_t kStride = (kWidth * 3 + 3) / 4 * 4;
constexpr size_t kPixelBytes = kStride * kHeight;
// The 14-byte file header and the 40-byte info header; at 24 bits no palette follows, so the
// pixels start here.
constexpr size_t kHeaders = 54;

// Built on the first call and then shared. Each benchmark calls it before its timed loop, so the
// build is never measured.
const std::vector<uint8_t>& PageFile() {
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> bytes(kHeaders + kPixelBytes);
        BITMAPFILEHEADER fileHeader{};
        fileHeader.bfType = 0x4D42;
        fileHeader.bfSize = static_cast<DWORD>(bytes.size());
        fileHeader.bfOffBits = kHeaders;
        BITMAPINFOHEADER info{};
        info.biSize = 40;
        info.biWidth = kWidth;
        // A positive height means the rows are stored bottom-up.
        info.biHeight = kHeight;
        info.biPlanes = 1;
        info.biBitCount = 24;
        info.biSizeImage = static_cast<DWORD>(kPixelBytes);
        info.biXPelsPerMeter = info.biYPelsPerMeter = 23622;
        std::memcpy(bytes.data(), &fileHeader, sizeof(fileHeader));
        std::memcpy(bytes.data() + 14, &info, sizeof(info));
        // i * 7 alone would repeat every 256 bytes in its low byte; the XOR changes the pattern
        // from one 8192-byte block to the next. Byte 100 becomes 700 mod 256 = 188, and byte 8192
        // becomes 0 ^ 1 = 1.
        for (size_t i = 0; i < kPixelBytes; ++i)
            bytes[kHeaders + i] = static_cast<uint8_t>((i * 7) ^ (i >> 13));
        return bytes;
    }();
    return file;
}

// TRUE lets the stream free its memory on its last release. An empty pointer reports failure.
ComPtr<IStream> StreamHolding(const std::vector<uint8_t>& bytes) {
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())))
        return {};
    if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr)))
        return {};
    return stream;
}

void BM_ColourPathA4(benchmark::State& state) {
    ComPtr<IStream> source = StreamHolding(PageFile());
    ComPtr<IStream> destination;
    if (!source || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, destination.put()))) {
        state.SkipWithError("no stream");
        return;
    }
    ULONG64 size = 0;
    if (AdjustBitmapStream(150, 300, source.get(), destination.get(), &size, 0, 0, 0, 0) != S_OK) {
        state.SkipWithError("adjustment failed");
        return;
    }
    for (auto _ : state) {
        const HRESULT hr =
            AdjustBitmapStream(150, 300, source.get(), destination.get(), &size, 0, 0, 0, 0);
        benchmark::DoNotOptimize(hr);
    }
    // Counts the pixel bytes once per iteration, without headers, as both references do, so the
    // three rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPixelBytes);
}
BENCHMARK(BM_ColourPathA4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColourReferenceMemcpyA4(benchmark::State& state) {
    // Both iterators must come from the same vector, which holds because PageFile returns a
    // reference to its one static.
    std::vector<uint8_t> in(PageFile().begin() + kHeaders, PageFile().end());
    // Filling the buffer touches its memory now, which keeps first-touch page faults out of the
    // loop.
    std::vector<uint8_t> out(kPixelBytes, 0);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), kPixelBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPixelBytes);
}
BENCHMARK(BM_ColourReferenceMemcpyA4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColourReferenceTablePassA4(benchmark::State& state) {
    std::vector<uint8_t> in(PageFile().begin() + kHeaders, PageFile().end());
    std::vector<uint8_t> out(kPixelBytes, 0);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(255 - i);
    // Hides the table's contents from the compiler, which could otherwise replace the lookup with
    // the subtraction 255 - x.
    benchmark::DoNotOptimize(table);
    for (auto _ : state) {
        const uint8_t* src = in.data();
        uint8_t* dst = out.data();
        for (size_t i = 0; i < kPixelBytes; ++i)
            dst[i] = table[src[i]];
        // Makes the output count as used, so the pass cannot be dropped as dead stores.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPixelBytes);
}
BENCHMARK(BM_ColourReferenceTablePassA4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
