// The memory stream's fault seam on the host (see platform/memory_stream_faults.h): its
// questions answered by the host's fault seam.
#include "platform/memory_stream_faults.h"

#include <cstdint>

#include "platform/host/fault_injection.h"

namespace memory_stream_faults {

bool InjectedFailure(Call call, HRESULT* hr) {
    using host_faults::Kind;
    const Kind kind = call == Call::Read    ? Kind::StreamRead
                      : call == Call::Write ? Kind::StreamWrite
                      : call == Call::Seek  ? Kind::StreamSeek
                                            : Kind::StreamOther;
    int32_t code = 0;
    if (!host_faults::ShouldFail(kind, &code))
        return false;
    *hr = code != 0 ? code : E_FAIL;
    return true;
}

bool AllocationRefused() {
    return host_faults::ShouldFail(host_faults::Kind::MemoryAlloc);
}

void Account(std::ptrdiff_t bytes) {
    host_faults::AccountAllocation(bytes);
}

}  // namespace memory_stream_faults
