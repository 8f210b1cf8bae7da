// The memory stream's fault seam: the questions memory_stream.cpp asks before a stream call or
// an allocation, and the live memory it reports. The host build asks its fault seam
// (platform/host/fault_injection.h, armed by the sweeps); the Windows build has no seam: its
// answers are constant and compile away.
#pragma once

#include <cstddef>

#include "platform/com_api.h"
#ifndef _WIN32
#include <cstdint>

#include "platform/host/fault_injection.h"
#endif

namespace memory_stream_faults {

// The stream calls the seam can fail; Other is SetSize, CopyTo, Stat and Clone.
enum class Call { Read, Write, Seek, Other };

#ifdef _WIN32
inline bool InjectedFailure(Call, HRESULT*) {
    return false;
}
inline bool AllocationRefused() {
    return false;
}
inline void Account(std::ptrdiff_t) {}
#else
// Host build: the host's fault seam (tamoscn_host_faults) answers.
inline bool InjectedFailure(Call call, HRESULT* hr) {
    using host_faults::Kind;
    const Kind kind = call == Call::Read    ? Kind::StreamRead
                      : call == Call::Write ? Kind::StreamWrite
                      : call == Call::Seek  ? Kind::StreamSeek
                                            : Kind::StreamOther;
    int32_t code = 0;
    if (!host_faults::ShouldFail(kind, &code))
        return false;
    *hr = code != 0 ? code : E_FAIL;  // armed with 0: E_FAIL
    return true;
}
inline bool AllocationRefused() {
    return host_faults::ShouldFail(host_faults::Kind::MemoryAlloc);
}
inline void Account(std::ptrdiff_t bytes) {
    host_faults::AccountAllocation(bytes);
}
#endif

}  // namespace memory_stream_faults
