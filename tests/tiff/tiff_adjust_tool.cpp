// A test-only program around the TIFF form, for the Python checker (the command-line tool
// learns TIFF with the page forms' seam):
//   tamoscn-tiff-adjust IN OUT BRIGHTNESS CONTRAST   adjusts IN into OUT; prints the answer
//       exit 0 adjusted, 3 refused (the check named), 4 failed; OUT is written only when adjusted
//   tamoscn-tiff-adjust --colour-table B C           the colour level table, 256 numbers
//   tamoscn-tiff-adjust --tone-table B C MEAN        the grey tone table for the mean (a float
//                                                    given as its 32 bits, in hex)
//   tamoscn-tiff-adjust --level-table16 B C          the 16-bit rule's level table, 65,536 numbers
//   tamoscn-tiff-adjust --tone-table16 B C MEAN      the 16-bit rule's tone table for the mean
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/colour_matrix_path.h"
#include "engine/grey_tone_table.h"
#include "engine/sixteen_bit_levels.h"
#include "engine/tiff/tiff_page.h"
#include "platform/com_api.h"
#include "platform/com_ptr.h"

namespace {

bool ReadWhole(const char* path, std::vector<BYTE>* bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    BYTE block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        bytes->insert(bytes->end(), block, block + n);
    std::fclose(file);
    return true;
}

int Adjust(const char* in, const char* out, LONG brightness, LONG contrast) {
    std::vector<BYTE> source;
    if (!ReadWhole(in, &source)) {
        std::fprintf(stderr, "cannot read %s\n", in);
        return 2;
    }
    ComPtr<IStream> destination;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, destination.put())))
        return 2;
    const PageAnswer answer = AdjustTiffPage(source.data(), source.size(), destination.get(),
                                             Adjustment(brightness, contrast));
    if (answer.IsRefused()) {
        std::printf("refused: %s (0x%08lX)\n", answer.check,
                    static_cast<unsigned long>(static_cast<uint32_t>(answer.code)));
        return 3;
    }
    if (answer.IsFailed()) {
        std::printf("failed: 0x%08lX, %llu bytes reached\n",
                    static_cast<unsigned long>(static_cast<uint32_t>(answer.code)),
                    static_cast<unsigned long long>(answer.sizeTold));
        return 4;
    }
    std::vector<BYTE> adjusted(static_cast<size_t>(answer.sizeTold));
    LARGE_INTEGER zero{};
    ULONG read = 0;
    if (FAILED(destination->Seek(zero, STREAM_SEEK_SET, nullptr)) ||
        FAILED(destination->Read(adjusted.data(), static_cast<ULONG>(adjusted.size()), &read)) ||
        read != adjusted.size())
        return 2;
    std::FILE* file = std::fopen(out, "wb");
    if (!file || std::fwrite(adjusted.data(), 1, adjusted.size(), file) != adjusted.size()) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 2;
    }
    std::fclose(file);
    std::printf("adjusted: %llu bytes\n", static_cast<unsigned long long>(answer.sizeTold));
    return 0;
}

void PrintTable(const BYTE table[256]) {
    for (int v = 0; v < 256; ++v)
        std::printf("%d%c", table[v], v == 255 ? '\n' : ' ');
}

void PrintTable16(const std::vector<uint16_t>& table) {
    for (size_t v = 0; v < table.size(); ++v)
        std::printf("%u%c", table[v], v + 1 == table.size() ? '\n' : ' ');
}

// A mean given as the 32 bits of a float, in hex.
float MeanFrom(const char* hex) {
    const uint32_t bits = static_cast<uint32_t>(std::strtoul(hex, nullptr, 16));
    float mean;
    std::memcpy(&mean, &bits, sizeof mean);
    return mean;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--colour-table") == 0) {
        BYTE table[256];
        BuildColourLevelTable(ColourMatrixTermsFor(std::atol(argv[2]), std::atol(argv[3])), table);
        PrintTable(table);
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "--tone-table") == 0) {
        BYTE table[256];
        BuildToneTable(std::atol(argv[2]), std::atol(argv[3]), MeanFrom(argv[4]), table);
        PrintTable(table);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--level-table16") == 0) {
        std::vector<uint16_t> table(kSixteenBitLevels);
        BuildSixteenBitLevelTable(ColourMatrixTermsFor(std::atol(argv[2]), std::atol(argv[3])),
                                  table.data());
        PrintTable16(table);
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "--tone-table16") == 0) {
        // MEAN: the mean of the samples' high bytes, as the 8-bit table the rule stands on takes
        // it.
        BYTE eight[256];
        BuildToneTable(std::atol(argv[2]), std::atol(argv[3]), MeanFrom(argv[4]), eight);
        std::vector<uint16_t> table(kSixteenBitLevels);
        BuildSixteenBitToneTable(eight, table.data());
        PrintTable16(table);
        return 0;
    }
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s IN OUT BRIGHTNESS CONTRAST\n", argv[0]);
        return 2;
    }
    return Adjust(argv[1], argv[2], std::atol(argv[3]), std::atol(argv[4]));
}
