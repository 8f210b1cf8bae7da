/*
 * Keeps a call counter and one armed failure per kind, and separate running byte totals, in
 * process-wide atomics. Each atomic is consistent by itself, but nothing ties several together, so
 * arm or reset a kind while no other thread is calling it.
 */
#include "platform/host/fault_injection.h"

#include <array>
#include <atomic>

namespace host_faults {
namespace {

struct Arm {
    std::atomic<int> calls{0};
    std::atomic<int> failAt{0};
    std::atomic<int32_t> code{0};
};

std::array<Arm, static_cast<size_t>(Kind::Count)> g_arms;
std::atomic<std::ptrdiff_t> g_live{0};
std::atomic<std::ptrdiff_t> g_peak{0};
std::atomic<std::ptrdiff_t> g_reserved{0};

Arm& ArmFor(Kind kind) {
    return g_arms[static_cast<size_t>(kind)];
}

}  // namespace

void FailNth(Kind kind, int k, int32_t code) {
    Arm& arm = ArmFor(kind);
    arm.calls = 0;
    arm.code = code;
    arm.failAt = k;
}

bool ShouldFail(Kind kind, int32_t* code) {
    Arm& arm = ArmFor(kind);
    const int call = ++arm.calls;
    // Equality makes the failure a single one: with k = 2, calls 1 and 3 succeed and only call 2
    // fails.
    if (arm.failAt != 0 && call == arm.failAt) {
        if (code)
            *code = arm.code;
        return true;
    }
    return false;
}

int CallCount(Kind kind) {
    return ArmFor(kind).calls;
}

void Reset() {
    for (Arm& arm : g_arms) {
        arm.failAt = 0;
        arm.calls = 0;
        arm.code = 0;
    }
}

void AccountAllocation(std::ptrdiff_t bytes) {
    const std::ptrdiff_t live = g_live += bytes;
    std::ptrdiff_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once another thread has recorded a peak at
    // least as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}

std::size_t LiveBytes() {
    return static_cast<std::size_t>(g_live.load());
}
std::size_t PeakBytes() {
    return static_cast<std::size_t>(g_peak.load());
}
void ResetPeak() {
    g_peak = g_live.load();
}

void AccountReservation(std::ptrdiff_t bytes) {
    g_reserved += bytes;
}
std::size_t ReservedBytes() {
    return static_cast<std::size_t>(g_reserved.load());
}

}  // namespace host_faults
