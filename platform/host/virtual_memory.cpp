// Host stand-ins for VirtualAlloc and VirtualFree: reserved address space over mmap with
// PROT_NONE, committed pages made readable and writable with mprotect.
//
// As strict as the platform for what the system uses: a reservation is rounded up to whole
// pages and needs no address of its own; a commit must lie inside one reservation, gives
// zero-filled pages when they were not committed and keeps the content of those that were;
// MEM_DECOMMIT drops pages (they read as zero when committed again) and MEM_RELEASE takes the
// reservation's own base with a size of 0. A byte touched outside the committed pages faults,
// as it does there. Committed bytes join the live-memory count (the memory a reservation
// costs); reserved bytes are counted apart (address space only). The fault seam fails a
// reservation (VirtualReserve) or a commit (VirtualCommit) with ERROR_NOT_ENOUGH_MEMORY.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/com_api.h"
#include "platform/host/fault_injection.h"

namespace {

constexpr size_t kPage = 4096;

struct Region {
    size_t bytes = 0;             // reserved, whole pages
    std::vector<bool> committed;  // one flag per page
    size_t committedPages = 0;    // the flags set, so that a release need not count them
};

// Reservations by base address. The stand-in is called from many threads at once (the load
// test), so every look-up holds the lock.
std::mutex g_lock;
std::map<uintptr_t, Region>& Regions() {
    static std::map<uintptr_t, Region> regions;
    return regions;
}

size_t RoundUpToPage(size_t bytes) {
    return (bytes + kPage - 1) / kPage * kPage;
}

LPVOID Fail(DWORD code) {
    SetLastError(code);
    return nullptr;
}

// The reservation holding [address, address + bytes), or none.
std::map<uintptr_t, Region>::iterator RegionHolding(uintptr_t address, size_t bytes) {
    auto& regions = Regions();
    auto found = regions.upper_bound(address);
    if (found == regions.begin())
        return regions.end();
    --found;
    const uintptr_t base = found->first;
    if (address < base || bytes > found->second.bytes ||
        address - base > found->second.bytes - bytes)
        return regions.end();
    return found;
}

LPVOID Reserve(SIZE_T bytes) {
    if (bytes == 0 || bytes > (SIZE_MAX >> 1))
        return Fail(ERROR_INVALID_PARAMETER);
    if (host_faults::ShouldFail(host_faults::Kind::VirtualReserve))
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    const size_t rounded = RoundUpToPage(bytes);
    void* base =
        mmap(nullptr, rounded, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    Region region;
    region.bytes = rounded;
    region.committed.assign(rounded / kPage, false);
    Regions()[reinterpret_cast<uintptr_t>(base)] = std::move(region);
    host_faults::AccountReservation(static_cast<std::ptrdiff_t>(rounded));
    return base;
}

// Commits the pages covering [address, address + bytes) of one reservation.
LPVOID Commit(LPVOID address, SIZE_T bytes) {
    if (!address || bytes == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    const uintptr_t start = reinterpret_cast<uintptr_t>(address) / kPage * kPage;
    const uintptr_t end = reinterpret_cast<uintptr_t>(address) + bytes;
    if (end < start)
        return Fail(ERROR_INVALID_ADDRESS);
    const size_t span = RoundUpToPage(end - start);
    auto region = RegionHolding(start, span);
    if (region == Regions().end())
        return Fail(ERROR_INVALID_ADDRESS);
    if (host_faults::ShouldFail(host_faults::Kind::VirtualCommit))
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    if (mprotect(reinterpret_cast<void*>(start), span, PROT_READ | PROT_WRITE) != 0)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    const size_t first = (start - region->first) / kPage;
    size_t added = 0;
    for (size_t page = first; page < first + span / kPage; ++page) {
        if (!region->second.committed[page]) {
            region->second.committed[page] = true;
            added += kPage;
        }
    }
    region->second.committedPages += added / kPage;
    host_faults::AccountAllocation(static_cast<std::ptrdiff_t>(added));
    return reinterpret_cast<LPVOID>(start);
}

// Gives back the pages [first, first + count) of a reservation: they read as zero when
// committed again, and fault until then.
void Decommit(std::map<uintptr_t, Region>::iterator region, size_t first, size_t count) {
    void* start = reinterpret_cast<void*>(region->first + first * kPage);
    madvise(start, count * kPage, MADV_DONTNEED);
    mprotect(start, count * kPage, PROT_NONE);
    size_t dropped = 0;
    for (size_t page = first; page < first + count; ++page) {
        if (region->second.committed[page]) {
            region->second.committed[page] = false;
            ++dropped;
        }
    }
    region->second.committedPages -= dropped;
    host_faults::AccountAllocation(-static_cast<std::ptrdiff_t>(dropped * kPage));
}

// Unmaps a whole reservation: its committed pages leave the live count at once.
void ReleaseRegion(std::map<uintptr_t, Region>::iterator region) {
    munmap(reinterpret_cast<void*>(region->first), region->second.bytes);
    host_faults::AccountAllocation(
        -static_cast<std::ptrdiff_t>(region->second.committedPages * kPage));
    host_faults::AccountReservation(-static_cast<std::ptrdiff_t>(region->second.bytes));
    Regions().erase(region);
}

}  // namespace

extern "C" {

LPVOID VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect) {
    const bool reserve = (type & MEM_RESERVE) != 0;
    const bool commit = (type & MEM_COMMIT) != 0;
    if ((type & ~(MEM_RESERVE | MEM_COMMIT)) != 0 || (!reserve && !commit))
        return Fail(ERROR_INVALID_PARAMETER);
    if (protect != PAGE_READWRITE && protect != PAGE_NOACCESS)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> hold(g_lock);
    if (reserve) {
        // Only the system chooses where a reservation goes here.
        if (address)
            return Fail(ERROR_INVALID_ADDRESS);
        address = Reserve(bytes);
        if (!address || !commit)
            return address;
    }
    if (protect != PAGE_READWRITE)
        return Fail(ERROR_INVALID_PARAMETER);
    LPVOID committed = Commit(address, bytes);
    if (!committed && reserve) {
        // A reservation made for this call goes with its failed commit.
        const DWORD code = GetLastError();
        ReleaseRegion(Regions().find(reinterpret_cast<uintptr_t>(address)));
        SetLastError(code);
    }
    return committed;
}

BOOL VirtualFree(LPVOID address, SIZE_T bytes, DWORD type) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!address || (type != MEM_RELEASE && type != MEM_DECOMMIT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    if (type == MEM_RELEASE) {
        auto region = Regions().find(at);
        if (bytes != 0 || region == Regions().end()) {
            SetLastError(region == Regions().end() ? ERROR_INVALID_ADDRESS
                                                   : ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        ReleaseRegion(region);
        return TRUE;
    }
    // MEM_DECOMMIT: a size of 0 from the base is the whole reservation; otherwise every page
    // the range touches.
    const uintptr_t start = at / kPage * kPage;
    auto region = bytes == 0 ? Regions().find(at) : RegionHolding(start, 0);
    if (region == Regions().end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    const size_t span = bytes == 0 ? region->second.bytes : RoundUpToPage(at + bytes - start);
    if (start - region->first > region->second.bytes - span || span > region->second.bytes) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    Decommit(region, (start - region->first) / kPage, span / kPage);
    return TRUE;
}

}  // extern "C"
