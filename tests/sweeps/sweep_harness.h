// Fault sweeps: a scenario runs once to count the platform calls it makes, then once for
// every k with the k-th call of one kind made to fail. Each run's observations are taken
// after the faults are disarmed, so that they show what the code under test left behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <cstdio>
#include <map>

#include <gtest/gtest.h>

#include "platform/com_api.h"
#include "platform/host/fault_injection.h"
#include "platform/host/gdiplus_host.h"

struct SweepKind {
    host_faults::Kind kind;
    const char* name;
    int32_t code;  // the armed failure: an HRESULT, or a GDI+ Status for GdiplusCall
};

// AllSweepKinds: every kind of the host seam, each with the failure the platform would give.
// SweepEveryCall(scenario, check): runs `scenario` once unarmed to count each kind's calls and
// checks it with check("none", 0), then runs it once per (kind, k) for k up to one past the
// count, calling check(kindName, k) after each armed run with the faults disarmed again, so
// that the check observes what the code under test left behind. Returns the armed runs.
// CountSweepPoints: adds to the program's totals, printed at exit as
// "fault-sweep points run: N in M scenarios".

namespace sweep_detail {

// GDI+ Status values: GenericError 1, OutOfMemory 3.
constexpr int32_t kGdiplusOutOfMemory = 3;

inline std::map<std::string, int>& Points() {
    static std::map<std::string, int> points;
    return points;
}

class SweepTotals : public ::testing::Environment {
  public:
    void TearDown() override {
        int total = 0;
        for (const auto& entry : Points()) {
            std::printf("fault sweep %-28s %6d points\n", entry.first.c_str(), entry.second);
            total += entry.second;
        }
        std::printf("fault-sweep points run: %d in %zu scenarios\n", total,
                    sweep_detail::Points().size());
    }
};

inline const ::testing::Environment* const kTotals =
    ::testing::AddGlobalTestEnvironment(new SweepTotals);

}  // namespace sweep_detail

inline const std::vector<SweepKind>& AllSweepKinds() {
    using host_faults::Kind;
    static const std::vector<SweepKind> kinds = {
        {Kind::HeapAlloc, "HeapAlloc", 0},
        {Kind::MemoryAlloc, "MemoryAlloc", E_OUTOFMEMORY},
        {Kind::StreamRead, "StreamRead", static_cast<int32_t>(0x8003001E)} /* STG_E_READFAULT */,
        {Kind::StreamWrite, "StreamWrite", static_cast<int32_t>(0x8003001D)} /* STG_E_WRITEFAULT */,
        {Kind::StreamSeek, "StreamSeek", STG_E_INVALIDFUNCTION},
        {Kind::StreamOther, "StreamOther", E_FAIL},
        {Kind::GdipAlloc, "GdipAlloc", 0},
        {Kind::GdiplusCall, "GdiplusCall", sweep_detail::kGdiplusOutOfMemory},
        {Kind::CoTaskMemAlloc, "CoTaskMemAlloc", 0},
        {Kind::SysAllocString, "SysAllocString", 0},
        {Kind::VirtualReserve, "VirtualReserve", 0},
        {Kind::VirtualCommit, "VirtualCommit", 0},
    };
    return kinds;
}

namespace sweep_detail {
// The GDI+ flat calls of the counting run, GdipAlloc and GdipFree left out (a kind of their
// own), so that the k-th GdiplusCall can be named.
inline std::vector<std::string>& GdiplusCalls() {
    static std::vector<std::string> calls;
    return calls;
}
}  // namespace sweep_detail

// The name of the k-th GDI+ flat call (1-based) of the scenario being swept; empty if none.
inline std::string GdiplusCallName(int k) {
    const std::vector<std::string>& calls = sweep_detail::GdiplusCalls();
    return k >= 1 && static_cast<size_t>(k) <= calls.size() ? calls[k - 1] : std::string();
}

inline int SweepEveryCall(const std::function<void()>& scenario,
                          const std::function<void(const char* kind, int k)>& check) {
    host_faults::Reset();
    host_gdiplus::StartCallLog();
    scenario();
    sweep_detail::GdiplusCalls().clear();
    for (const std::string& call : host_gdiplus::TakeCallLog())
        if (call != "GdipAlloc" && call != "GdipFree")
            sweep_detail::GdiplusCalls().push_back(call);
    std::vector<int> counts;
    for (const SweepKind& kind : AllSweepKinds())
        counts.push_back(host_faults::CallCount(kind.kind));
    host_faults::Reset();
    check("none", 0);  // the unarmed run must succeed in full
    if (::testing::Test::HasFailure())
        return 0;

    int points = 0;
    for (size_t i = 0; i < AllSweepKinds().size(); ++i) {
        const SweepKind& kind = AllSweepKinds()[i];
        // One more than counted: arming past the last call must change nothing.
        for (int k = 1; k <= counts[i] + 1; ++k) {
            host_faults::Reset();
            host_faults::FailNth(kind.kind, k, kind.code);
            scenario();
            host_faults::Reset();
            check(kind.name, k);
            ++points;
            if (::testing::Test::HasFailure())
                return points;  // the first failing point tells enough
        }
    }
    return points;
}

inline void CountSweepPoints(const std::string& scenario, int points) {
    sweep_detail::Points()[scenario] += points;
    ::testing::Test::RecordProperty("fault_points", points);
}
