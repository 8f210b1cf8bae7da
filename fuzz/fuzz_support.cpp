#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "platform/host/gdiplus_host.h"

void FuzzCheckFailed(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
    std::abort();
}

ComPtr<IStream> FuzzStreamWith(const std::vector<uint8_t>& bytes) {
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) || !stream)
        return {};
    ULONG written = 0;
    if (!bytes.empty() &&
        FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)))
        return {};
    LARGE_INTEGER start = {};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        return {};
    return stream;
}

ULONG64 FuzzStreamSize(IStream* stream) {
    STATSTG stat = {};
    FUZZ_CHECK(SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)));
    return stat.cbSize.QuadPart;
}

std::vector<uint8_t> FuzzStreamBytes(IStream* stream) {
    const ULONG64 size = FuzzStreamSize(stream);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    LARGE_INTEGER start = {};
    FUZZ_CHECK(SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr)));
    ULONG read = 0;
    if (!bytes.empty())
        FUZZ_CHECK(SUCCEEDED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)));
    FUZZ_CHECK(read == bytes.size());
    return bytes;
}

void FuzzCheckWrittenBitmap(IStream* destination, ULONG64 reportedSize) {
    const std::vector<uint8_t> file = FuzzStreamBytes(destination);
    FUZZ_CHECK(reportedSize == file.size());
    FUZZ_CHECK(file.size() >= 54);
    FUZZ_CHECK(file[0] == 'B' && file[1] == 'M');
    const uint32_t bfSize = static_cast<uint32_t>(file[2]) | static_cast<uint32_t>(file[3]) << 8 |
                            static_cast<uint32_t>(file[4]) << 16 |
                            static_cast<uint32_t>(file[5]) << 24;
    const uint32_t bfOffBits =
        static_cast<uint32_t>(file[10]) | static_cast<uint32_t>(file[11]) << 8 |
        static_cast<uint32_t>(file[12]) << 16 | static_cast<uint32_t>(file[13]) << 24;
    FUZZ_CHECK(bfSize == file.size());
    FUZZ_CHECK(bfOffBits >= 54 && bfOffBits <= file.size());
}

void FuzzCheckNothingLive() {
    const host_gdiplus::LiveObjects live = host_gdiplus::Live();
    FUZZ_CHECK(live.startups == 0);
    FUZZ_CHECK(live.images == 0);
    FUZZ_CHECK(live.graphics == 0);
    FUZZ_CHECK(live.attributes == 0);
    FUZZ_CHECK(live.locks == 0);
    FUZZ_CHECK(live.allocations == 0);
}
