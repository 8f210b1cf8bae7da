// tamoscn-bench-page WIDTH HEIGHT BITS OUT.bmp: writes the benchmarks' page (bench_pages.h) as
// a bitmap file, so that whole-process comparisons run on exactly the pages the benchmarks
// use, at any size (an A3 page at 600 dpi too). Exit 0 on success, 1 on failure, 2 on usage.
#include <cstdio>
#include <cstdlib>

#include "bench/bench_pages.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: tamoscn-bench-page WIDTH HEIGHT 8|24|32 OUT.bmp\n");
        return 2;
    }
    const long width = std::strtol(argv[1], nullptr, 10);
    const long height = std::strtol(argv[2], nullptr, 10);
    const int bits = std::atoi(argv[3]);
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536 ||
        (bits != 8 && bits != 24 && bits != 32)) {
        std::fprintf(stderr, "tamoscn-bench-page: bad size or depth\n");
        return 2;
    }
    if (bench_pages::RowBytes(static_cast<LONG>(width), bits) * static_cast<size_t>(height) >
        0xFFFFFFFFull - 2048) {
        std::fprintf(stderr, "tamoscn-bench-page: too large for a bitmap file\n");
        return 2;
    }
    const std::vector<uint8_t> file =
        bench_pages::MakePageFile(static_cast<LONG>(width), static_cast<LONG>(height), bits);
    std::FILE* out = std::fopen(argv[4], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size()) {
        if (out)
            std::fclose(out);
        std::remove(argv[4]);
        std::fprintf(stderr, "tamoscn-bench-page: cannot write %s\n", argv[4]);
        return 1;
    }
    if (std::fclose(out) != 0) {
        std::remove(argv[4]);
        std::fprintf(stderr, "tamoscn-bench-page: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
