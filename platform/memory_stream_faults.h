// The memory stream's fault seam: the questions memory_stream.cpp asks before a stream call or
// an allocation, and the live memory it reports. The host build answers them from its fault
// seam (platform/host/memory_stream_faults.cpp, armed by the sweeps); the Windows build has no
// seam: the answers below are constant and compile away.
#pragma once

#include <cstddef>

#include "platform/com_api.h"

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
// True when this call must fail, with the armed code in `hr` (E_FAIL when armed with 0).
bool InjectedFailure(Call call, HRESULT* hr);
// True when this allocation or growth must be refused.
bool AllocationRefused();
// Memory taken (positive) or given back (negative), for the seam's live-memory count.
void Account(std::ptrdiff_t bytes);
#endif

}  // namespace memory_stream_faults
