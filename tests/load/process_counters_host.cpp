/*
 * Takes one reading of this process on a Linux host. Live bytes and graphics objects come from the
 * host layer's own accounting, resident memory and open descriptors from /proc/self. Both /proc
 * readers answer -1 when their file cannot be opened, the value ProcessCounters starts with.
 * Nothing is kept between readings, so a caller that wants growth subtracts two of them.
 */
#include <dirent.h>
#include <unistd.h>

#include <cstdio>

#include "platform/host/fault_injection.h"
#include "platform/host/gdiplus_host.h"
#include "tests/load/process_counters.h"

namespace load {

namespace {

int64_t OpenDescriptors() {
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    int64_t count = 0;
    while (const dirent* entry = readdir(folder)) {
        // The names are descriptor numbers, apart from "." and "..", which this skips. With 0, 1
        // and 2 open the loop counts 4, and 3 is returned.
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(folder);
    return count - 1;  // the descriptor of the listing itself
}

int64_t ResidentBytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return -1;
    long long size = 0, resident = 0;
    const bool read = std::fscanf(file, "%lld %lld", &size, &resident) == 2;
    std::fclose(file);
    // statm counts in pages: 500 resident pages of 4096 bytes give 2,048,000.
    return read ? resident * sysconf(_SC_PAGESIZE) : -1;
}

}  // namespace

ProcessCounters ReadProcessCounters() {
    ProcessCounters counters;
    counters.liveBytes = static_cast<int64_t>(host_faults::LiveBytes());
    counters.residentBytes = ResidentBytes();
    counters.handles = OpenDescriptors();
    const host_gdiplus::LiveObjects gdiplus = host_gdiplus::Live();
    counters.gdiObjects = gdiplus.images + gdiplus.graphics + gdiplus.attributes + gdiplus.locks;
    return counters;
}

const char* LiveBytesName() {
    return "live heap bytes";
}
const char* HandlesName() {
    return "open fds";
}
const char* GdiObjectsName() {
    return "GDI+ objects";
}

}  // namespace load
