// Fault-injection and accounting seam of the host stand-ins. Only tests, fuzzers and
// benchmarks include this header; the engine, filter and server never know it exists.
//
// Each stand-in asks ShouldFail(kind) once per call of that kind; a kind armed with
// FailNth(kind, k) answers true exactly on its k-th call (1-based) after arming, and the
// stand-in then fails the way the platform would (null, E_OUTOFMEMORY, the armed code...).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host_faults {

enum class Kind : int {
    HeapAlloc,       // HeapAlloc: returns null
    MemoryAlloc,     // memory stream creation and growth: E_OUTOFMEMORY / STG_E_MEDIUMFULL
    StreamRead,      // memory stream Read: the armed code
    StreamWrite,     // memory stream Write: the armed code
    StreamSeek,      // memory stream Seek: the armed code
    StreamOther,     // memory stream SetSize, CopyTo, Stat, Clone: the armed code
    GdipAlloc,       // GdipAlloc: returns null
    GdiplusCall,     // any other GDI+ flat function: the armed Status
    CoTaskMemAlloc,  // CoTaskMemAlloc: returns null
    SysAllocString,  // SysAllocString: returns null
    VirtualReserve,  // VirtualAlloc with MEM_RESERVE: returns null, ERROR_NOT_ENOUGH_MEMORY
    VirtualCommit,   // VirtualAlloc with MEM_COMMIT: returns null, ERROR_NOT_ENOUGH_MEMORY
    Count
};

// Arms `kind` so that its k-th call from now on fails with `code` (an HRESULT, or a GDI+
// Status for GdiplusCall). k = 0 disarms. Arming resets that kind's call counter.
void FailNth(Kind kind, int k, int32_t code = 0);

// Called by the stand-ins: counts the call and tells whether it must fail. `code` receives
// the armed code when it must.
bool ShouldFail(Kind kind, int32_t* code = nullptr);

// Calls of `kind` since the last Reset or arming of that kind.
int CallCount(Kind kind);

// Disarms every kind and zeroes every counter (not the memory accounting below).
void Reset();

// Live-memory accounting of the host heap, memory streams, GDI+ bitmaps, CoTaskMem and
// committed virtual memory (reserved address space is not memory: it is counted apart).
void AccountAllocation(std::ptrdiff_t bytes);  // positive when taken, negative when freed
std::size_t LiveBytes();
std::size_t PeakBytes();
void ResetPeak();  // peak := live

// Address space reserved by VirtualAlloc and not yet released, committed or not.
void AccountReservation(std::ptrdiff_t bytes);
std::size_t ReservedBytes();

}  // namespace host_faults
