// tamoscn-png-adjust: the PNG form's entry on files, for the tests' checker (tests/png): it
// also dumps the tables the engine built, which the product's tools do not.
//
//   tamoscn-png-adjust IN OUT BRIGHTNESS CONTRAST [TABLES]
//   tamoscn-png-adjust --batch LIST     one "IN OUT BRIGHTNESS CONTRAST TABLES" per line (paths
//                                       without spaces); one line of exit codes on standard
//                                       output, in order (one process start under Wine)
//
// Adjusts IN with AdjustPngPage into OUT. With TABLES, also writes the tables the engine built
// for the page as text: "mean M", "levels" and 256 values, and for 16-bit pages "sixteen" and
// 65,536 values. Exit 0 adjusted, 1 refused (the check and its code on standard error, no OUT),
// 2 failed or a usage or file error.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/png/png_levels.h"
#include "engine/png/png_page.h"
#include "engine/png/png_read.h"
#include "engine/sixteen_bit_levels.h"
#include "platform/com_ptr.h"
#include "platform/memory_stream.h"

namespace {

bool ReadWhole(const char* path, std::vector<BYTE>* bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    BYTE block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        bytes->insert(bytes->end(), block, block + n);
    return std::fclose(file) == 0;
}

bool WriteWhole(const char* path, const std::vector<BYTE>& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool ok =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

bool WriteTables(const char* path, const std::vector<BYTE>& file, const Adjustment& adjustment) {
    PngPage page;
    if (!ReadPngPage(file.data(), file.size(), &page).Goes())
        return false;
    PngTables tables;
    if (FAILED(BuildPngTables(page.layout.header, page.image.get(), adjustment, &tables)))
        return false;
    std::FILE* out = std::fopen(path, "w");
    if (!out)
        return false;
    std::fprintf(out, "mean %.9g\nlevels", static_cast<double>(tables.mean));
    for (int i = 0; i < 256; ++i)
        std::fprintf(out, " %u", tables.levels[i]);
    std::fprintf(out, "\n");
    if (tables.sixteen) {
        std::fprintf(out, "sixteen");
        for (size_t i = 0; i < kSixteenBitLevels; ++i)
            std::fprintf(out, " %u", tables.Sixteen()[i]);
        std::fprintf(out, "\n");
    }
    return std::fclose(out) == 0;
}

int AdjustOne(int argc, char** argv);

int RunBatch(const char* listPath) {
    std::FILE* list = std::fopen(listPath, "r");
    if (!list)
        return 2;
    char in[1024], out[1024], tables[1024];
    int brightness = 0, contrast = 0;
    while (std::fscanf(list, "%1023s %1023s %d %d %1023s", in, out, &brightness, &contrast,
                       tables) == 5) {
        std::string b = std::to_string(brightness), c = std::to_string(contrast);
        char* args[] = {nullptr, in, out, &b[0], &c[0], tables};
        std::printf("%d ", AdjustOne(6, args));
        std::fflush(stdout);  // the codes so far, should a page end the process
    }
    std::printf("\n");
    std::fclose(list);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--batch")
        return RunBatch(argv[2]);
    return AdjustOne(argc, argv);
}

namespace {

int AdjustOne(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: tamoscn-png-adjust IN OUT BRIGHTNESS CONTRAST [TABLES]\n");
        return 2;
    }
    std::vector<BYTE> file;
    if (!ReadWhole(argv[1], &file)) {
        std::fprintf(stderr, "tamoscn-png-adjust: cannot read %s\n", argv[1]);
        return 2;
    }
    const Adjustment adjustment(std::atoi(argv[3]), std::atoi(argv[4]));
    ComPtr<IStream> destination;
    if (FAILED(CreateMemoryStream(destination.put())))
        return 2;
    const PageAnswer answer =
        AdjustPngPage(file.data(), file.size(), destination.get(), adjustment);
    if (answer.IsRefused()) {
        std::fprintf(stderr, "refused: %s (0x%08" PRIX32 ")\n", answer.check,
                     static_cast<uint32_t>(answer.code));
        return 1;
    }
    if (answer.IsFailed()) {
        std::fprintf(stderr, "failed: 0x%08" PRIX32 "\n", static_cast<uint32_t>(answer.code));
        return 2;
    }
    std::vector<BYTE> made(static_cast<size_t>(answer.sizeTold));
    LARGE_INTEGER zero = {};
    ULONG read = 0;
    if (FAILED(destination->Seek(zero, STREAM_SEEK_SET, nullptr)) ||
        (made.size() &&
         FAILED(destination->Read(made.data(), static_cast<ULONG>(made.size()), &read))) ||
        read != made.size() || !WriteWhole(argv[2], made)) {
        std::fprintf(stderr, "tamoscn-png-adjust: cannot write %s\n", argv[2]);
        return 2;
    }
    if (argc == 6 && !WriteTables(argv[5], file, adjustment)) {
        std::fprintf(stderr, "tamoscn-png-adjust: cannot write the tables %s\n", argv[5]);
        return 2;
    }
    return 0;
}

}  // namespace
