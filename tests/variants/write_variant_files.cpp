// tamoscn-variant-files DIR: writes the variant table for the scripts that run it through
// tamoscn-adjust: NAME.bmp (the source), NAME.shown (what it shows: width x height RGB
// triples, top row first) and table.txt, one line per kind:
//   name verdict refusal route width height channel-bits faults-under-wine awaits
// verdict: adjusted, rewritten or refused; refusal: the HRESULT in hex (0x00000000 when none);
// route: grey, colour or one-bit; awaits: "-" or the missing behaviour, with '_' for spaces.
#include <cstdio>
#include <string>

#include "tests/variants/variant_kinds.h"

namespace {

bool WriteFile(const std::string& path, const void* bytes, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

const char* RouteName(variant_kinds::Route route) {
    switch (route) {
        case variant_kinds::Route::kGrey:
            return "grey";
        case variant_kinds::Route::kColour:
            return "colour";
        case variant_kinds::Route::kOneBit:
            return "one-bit";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: tamoscn-variant-files DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::string table;
    for (const variant_kinds::VariantKind& kind : variant_kinds::VariantKinds()) {
        std::string shown;
        for (uint32_t rgb : kind.shown) {
            shown += static_cast<char>(rgb >> 16 & 0xFF);
            shown += static_cast<char>(rgb >> 8 & 0xFF);
            shown += static_cast<char>(rgb & 0xFF);
        }
        if (!WriteFile(dir + "/" + kind.name + ".bmp", kind.bytes.data(), kind.bytes.size()) ||
            !WriteFile(dir + "/" + kind.name + ".shown", shown.data(), shown.size())) {
            std::fprintf(stderr, "tamoscn-variant-files: cannot write %s into %s\n",
                         kind.name.c_str(), dir.c_str());
            return 1;
        }
        std::string awaits = kind.awaits.empty() ? "-" : kind.awaits;
        for (char& c : awaits)
            c = c == ' ' ? '_' : c;
        char line[512];
        std::snprintf(line, sizeof line, "%s %s 0x%08X %s %d %d %d %d %s\n", kind.name.c_str(),
                      variant_kinds::VerdictName(kind.verdict), static_cast<unsigned>(kind.refusal),
                      RouteName(kind.route), static_cast<int>(kind.width),
                      static_cast<int>(kind.height), kind.channelBits, kind.faultsUnderWine ? 1 : 0,
                      awaits.c_str());
        table += line;
    }
    if (!WriteFile(dir + "/table.txt", table.data(), table.size())) {
        std::fprintf(stderr, "tamoscn-variant-files: cannot write %s/table.txt\n", dir.c_str());
        return 1;
    }
    return 0;
}
