#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>
#include <winternl.h>

#include <vector>

#include "tests/load/process_counters.h"

namespace load {

namespace {

// The system handle table's entries (information class 16), as ntdll lays them out.
struct HandleEntry {
    USHORT processId;  // the low 16 bits
    USHORT creatorBackTraceIndex;
    UCHAR objectType;
    UCHAR attributes;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};
struct HandleTable {
    ULONG count;
    HandleEntry entries[1];
};
constexpr ULONG kSystemHandleInformation = 16;
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);

// This process's entries in the system handle table: Wine 8 answers 0 to
// GetProcessHandleCount, but keeps the table. -1 when it cannot be read.
int64_t HandlesInSystemTable() {
    using QueryFn = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return -1;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        ULONG needed = 0;
        const NTSTATUS status = query(kSystemHandleInformation, buffer.data(),
                                      static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch && buffer.size() < (64u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0)
            return -1;
        break;
    }
    const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
    const USHORT self = static_cast<USHORT>(GetCurrentProcessId());
    int64_t count = 0;
    for (ULONG i = 0; i < table->count; ++i) {
        if (table->entries[i].processId == self)
            ++count;
    }
    return count;
}

}  // namespace

ProcessCounters ReadProcessCounters() {
    ProcessCounters counters;
    HANDLE self = GetCurrentProcess();
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                             sizeof memory)) {
        // The commit charge: Windows reports it in both fields, Wine 8 in PagefileUsage only.
        counters.liveBytes =
            static_cast<int64_t>(memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage);
        counters.residentBytes = static_cast<int64_t>(memory.WorkingSetSize);
    }
    DWORD handles = 0;
    if (GetProcessHandleCount(self, &handles) && handles > 0)
        counters.handles = handles;
    else
        counters.handles = HandlesInSystemTable();
    // Wine 8 answers 0 here whatever the process holds.
    counters.gdiObjects = GetGuiResources(self, GR_GDIOBJECTS);
    return counters;
}

const char* LiveBytesName() {
    return "private bytes";
}
const char* HandlesName() {
    return "handles";
}
const char* GdiObjectsName() {
    return "GDI objects";
}

}  // namespace load
