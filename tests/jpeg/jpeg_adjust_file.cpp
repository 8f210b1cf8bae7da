// tamoscn-jpeg-adjust [--no-table] IN OUT BRIGHTNESS CONTRAST: AdjustJpegPage on a file, for
// the quality check (check_quality.py: the engine's route, and the table and bytes the tools'
// routes are held to). Prints the table the page went through ("table: v0 ... v255", which takes
// a decode of its own; not with --no-table) and the answer; exit 0 adjusted, 1 refused, 2
// failed, 3 a usage or file error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/jpeg/jpeg_page.h"
#include "platform/com_ptr.h"
#include "platform/memory_stream.h"

namespace {

bool ReadFile(const char* path, std::vector<BYTE>* bytes) {
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    BYTE chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + n);
    std::fclose(f);
    return true;
}

bool WriteStream(IStream* stream, const char* path) {
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        return false;
    LARGE_INTEGER zero{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
        return false;
    std::vector<BYTE> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    if (!bytes.empty() &&
        (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) ||
         read != bytes.size()))
        return false;
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    const bool table = !(argc > 1 && std::strcmp(argv[1], "--no-table") == 0);
    if (!table) {
        --argc;
        ++argv;
    }
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: tamoscn-jpeg-adjust [--no-table] IN OUT BRIGHTNESS CONTRAST\n");
        return 3;
    }
    std::vector<BYTE> file;
    if (!ReadFile(argv[1], &file)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 3;
    }
    const Adjustment adjustment(std::atoi(argv[3]), std::atoi(argv[4]));
    BYTE levels[256];
    PageAnswer answer;
    if (table && JpegPageTable(file.data(), file.size(), adjustment, levels, &answer)) {
        std::printf("table:");
        for (int i = 0; i < 256; ++i)
            std::printf(" %d", levels[i]);
        std::printf("\n");
    }
    ComPtr<IStream> out;
    if (FAILED(CreateMemoryStream(out.put()))) {
        std::fprintf(stderr, "no memory stream\n");
        return 3;
    }
    answer = AdjustJpegPage(file.data(), file.size(), out.get(), adjustment);
    if (answer.IsRefused()) {
        std::printf("refused: %s (0x%08lX)\n", answer.check,
                    static_cast<unsigned long>(static_cast<uint32_t>(answer.code)));
        return 1;
    }
    if (answer.IsFailed()) {
        std::printf("failed: 0x%08lX\n",
                    static_cast<unsigned long>(static_cast<uint32_t>(answer.code)));
        return 2;
    }
    if (!WriteStream(out.get(), argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 3;
    }
    std::printf("adjusted: %llu bytes\n", static_cast<unsigned long long>(answer.sizeTold));
    return 0;
}
