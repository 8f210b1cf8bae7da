// Host GDI+ stand-in: start-up and shutdown, the library's allocator, the entry check every
// flat call makes (seam, started library) and what tests can see of it.
#include <atomic>
#include <cstdlib>

#include "platform/host/fault_injection.h"
#include "platform/host/gdiplus_flat.h"
#include "platform/host/gdiplus_host.h"
#include "platform/host/gdiplus_objects.h"

namespace host_gdiplus {

// Keeps the shared state behind the flat calls: counters of live objects, a count of startups, and
// a fixed-size log of call names. A call that may fail goes through Enter, which logs it, lets the
// fault seam answer in its place and then requires a startup to be outstanding. Note only logs,
// for calls that must work without that check. Tests read the counters through Live and bracket
// the calls they study with StartCallLog and TakeCallLog.
std::atomic<int> g_liveImages{0};
std::atomic<int> g_liveGraphics{0};
std::atomic<int> g_liveAttributes{0};
std::atomic<int> g_liveLocks{0};

namespace {

std::atomic<int> g_startups{0};
std::atomic<int> g_allocations{0};
// Starts above zero because GdiplusShutdown ignores a token of 0.
std::atomic<ULONG_PTR> g_nextToken{0x5A10};

// The call log holds string literals only, so recording never allocates.
constexpr int kLogCapacity = 4096;
const char* g_log[kLogCapacity];
std::atomic<int> g_logSize{0};
std::atomic<bool> g_logging{false};

void Record(const char* name) {
    if (!g_logging)
        return;
    // The size keeps growing once the log is full, so it can exceed the capacity: after 5000 calls
    // it is 5000, with the first 4096 names stored. TakeCallLog clamps it for that reason.
    const int at = g_logSize++;
    if (at < kLogCapacity)
        g_log[at] = name;
}

// Each GdipAlloc block starts with its size, for the live-memory accounting.
constexpr size_t kBlockHeader = alignof(std::max_align_t);

}  // namespace

Status Enter(const char* name) {
    Record(name);
    int32_t code = 0;
    // An injected failure wins over the startup check. A fault armed with code 0 does not fail the
    // call, since 0 is Ok.
    if (host_faults::ShouldFail(host_faults::Kind::GdiplusCall, &code) && code != 0)
        return static_cast<Status>(code);
    return g_startups > 0 ? Gdiplus::Ok : Gdiplus::GdiplusNotInitialized;
}

void Note(const char* name) {
    Record(name);
}

LiveObjects Live() {
    LiveObjects live;
    live.startups = g_startups;
    live.images = g_liveImages;
    live.graphics = g_liveGraphics;
    live.attributes = g_liveAttributes;
    live.locks = g_liveLocks;
    live.allocations = g_allocations;
    return live;
}

void StartCallLog() {
    g_logSize = 0;
    g_logging = true;
}

std::vector<std::string> TakeCallLog() {
    g_logging = false;
    std::vector<std::string> names;
    const int size = g_logSize < kLogCapacity ? g_logSize.load() : kLogCapacity;
    for (int i = 0; i < size; ++i)
        names.emplace_back(g_log[i]);
    g_logSize = 0;
    return names;
}

}  // namespace host_gdiplus

namespace Gdiplus {

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output) {
    // Note rather than Enter, which would refuse the first startup as not initialized.
    host_gdiplus::Note("GdiplusStartup");
    int32_t code = 0;
    if (host_faults::ShouldFail(host_faults::Kind::GdiplusCall, &code) && code != 0)
        return static_cast<Status>(code);
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3)
        return UnsupportedGdiplusVersion;
    // Without a background thread the caller must take the notification hooks.
    if (input->SuppressBackgroundThread && !output)
        return InvalidParameter;
    if (output)
        *output = GdiplusStartupOutput{};
    // Counted only once every check has passed, so a refused startup needs no matching shutdown.
    ++host_gdiplus::g_startups;
    *token = host_gdiplus::g_nextToken++;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
    host_gdiplus::Note("GdiplusShutdown");
    if (token == 0)
        return;
    int live = host_gdiplus::g_startups;
    // A failed exchange reloads `live`, so the loop retries with the current count and stops at
    // zero: surplus shutdowns never make it negative.
    while (live > 0 && !host_gdiplus::g_startups.compare_exchange_weak(live, live - 1)) {
    }
}

namespace DllExports {

void* GdipAlloc(size_t size) {
    using host_gdiplus::kBlockHeader;
    host_gdiplus::Note("GdipAlloc");
    if (host_faults::ShouldFail(host_faults::Kind::GdipAlloc))
        return nullptr;
    // Keeps the sum with the header from wrapping round to a tiny block.
    if (size > SIZE_MAX - kBlockHeader)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
    if (!block)
        return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    // Accounts the requested size without the header; GdipFree subtracts the same stored number.
    host_faults::AccountAllocation(static_cast<std::ptrdiff_t>(size));
    ++host_gdiplus::g_allocations;
    return block + kBlockHeader;
}

void GdipFree(void* memory) {
    using host_gdiplus::kBlockHeader;
    host_gdiplus::Note("GdipFree");
    if (!memory)
        return;
    // Steps back to the header, so `memory` must be exactly the pointer GdipAlloc returned.
    unsigned char* block = static_cast<unsigned char*>(memory) - kBlockHeader;
    host_faults::AccountAllocation(-static_cast<std::ptrdiff_t>(*reinterpret_cast<size_t*>(block)));
    --host_gdiplus::g_allocations;
    std::free(block);
}

}  // namespace DllExports
}  // namespace Gdiplus
