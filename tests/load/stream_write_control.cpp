// tamoscn-load control: the platform's memory stream alone, without the module. Each thread
// makes stream after stream (CreateStreamOnHGlobal, SetSize to 1 MB, then the writes, then
// Release) and counts them. If 1,000 writes of 1 KB do not scale with the threads while one
// write of 1 MB does, the stream's own per-call cost (a lock) is what stops them.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/com_ptr.h"
#include "tests/load/load_options.h"
#include "tests/support/test_printers.h"

namespace load {

namespace {

using Clock = std::chrono::steady_clock;

constexpr ULONG kStreamBytes = 1024 * 1024;

struct WriteShape {
    const char* name;
    ULONG writeBytes;  // kStreamBytes / writeBytes writes per stream
};

// One stream written whole; the first failing call's result.
HRESULT WriteOneStream(const WriteShape& shape, const std::vector<uint8_t>& data) {
    ComPtr<IStream> stream;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    if (FAILED(hr))
        return hr;
    ULARGE_INTEGER size = {};
    size.QuadPart = kStreamBytes;
    hr = stream->SetSize(size);
    for (ULONG at = 0; SUCCEEDED(hr) && at < kStreamBytes; at += shape.writeBytes) {
        ULONG written = 0;
        hr = stream->Write(data.data() + at, shape.writeBytes, &written);
    }
    return hr;
}

// Streams per second with `threads` threads writing for `seconds`; -1 on a failure.
double StreamsPerSecond(const WriteShape& shape, int threads, double seconds,
                        const std::vector<uint8_t>& data) {
    std::atomic<long> streams{0};
    std::atomic<HRESULT> failure{S_OK};
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            long made = 0;
            while (Clock::now() < deadline) {
                const HRESULT hr = WriteOneStream(shape, data);
                if (FAILED(hr)) {
                    failure = hr;
                    break;
                }
                ++made;
            }
            streams += made;
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (FAILED(failure.load())) {
        std::fprintf(stderr, "tamoscn-load: a stream call failed with %s\n",
                     test_printers::HResultText(failure.load()).c_str());
        return -1;
    }
    return static_cast<double>(streams.load()) / elapsed;
}

}  // namespace

int RunStreamWriteControl(const LoadOptions& given) {
    std::vector<int> threadCounts = given.threads.empty() ? std::vector<int>{1, 32} : given.threads;
    const WriteShape shapes[] = {{"1000 x 1 KB", 1024}, {"1 x 1 MB", kStreamBytes}};
    std::vector<uint8_t> data(kStreamBytes);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31);

    std::printf(
        "control: CreateStreamOnHGlobal, SetSize 1 MB, writes, Release; %.2f s per cell "
        "(mean of %d), %u cores\n",
        given.seconds, given.repeats, std::thread::hardware_concurrency());
    std::printf("%-14s", "writes");
    for (int threads : threadCounts)
        std::printf(" %12s %-8s", (std::to_string(threads) + " thr str/s").c_str(), "x1");
    std::printf("\n");
    for (const WriteShape& shape : shapes) {
        std::printf("%-14s", shape.name);
        double first = 0;
        for (int threads : threadCounts) {
            double sum = 0;
            for (int r = 0; r < given.repeats; ++r) {
                const double rate = StreamsPerSecond(shape, threads, given.seconds, data);
                if (rate < 0)
                    return 1;
                sum += rate;
            }
            const double rate = sum / given.repeats;
            if (first == 0)
                first = rate;
            std::printf(" %12.1f %-8s", rate,
                        (std::to_string(first > 0 ? rate / first : 0).substr(0, 5) + "x").c_str());
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace load
