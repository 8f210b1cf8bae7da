// Writes the fuzzers' seed corpus and the malformed-bitmap table's files.
//
//   make_corpus CORPUS_DIR     one folder per fuzz target (adjust, acquisition, preview,
//                              class_id), each seed a valid or malformed bitmap file behind
//                              that target's settings prefix
//   make_corpus --malformed DIR   only the malformed bitmap files, with DIR/table.txt listing
//                              "name expectation" per line: `error` (every build must refuse
//                              it) or `any` (a decoder may accept it; never a crash)
//
// Standard library only, so that scripts/make-corpus can build it with any C++ compiler and the
// Windows build can run it under Wine.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Append32(Bytes& b, uint32_t v) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}

// Offsets of the header fields in the file.
enum : size_t {
    kBfType = 0,
    kBfSize = 2,
    kBfOffBits = 10,
    kBiSize = 14,
    kBiWidth = 18,
    kBiHeight = 22,
    kBiPlanes = 26,
    kBiBitCount = 28,
    kBiCompression = 30,
    kBiSizeImage = 34,
    kBiXPels = 38,
    kBiYPels = 42,
    kBiClrUsed = 46,
    kBiClrImportant = 50,
    kHeaders = 54
};

struct Shape {
    int32_t width;
    int32_t height;  // rows, positive
    int bits;
    bool topDown = false;
    bool bitFields = false;  // BI_BITFIELDS masks after the info header (16 and 32 bits)
};

// A well-formed file with a pattern of pixels; palettes are grey ramps.
Bytes Bitmap(const Shape& s) {
    const uint32_t stride = ((static_cast<uint32_t>(s.width) * s.bits + 31) / 32) * 4;
    const uint32_t paletteEntries = s.bits <= 8 ? (1u << s.bits) : 0;
    const uint32_t masks = s.bitFields ? 3 : 0;
    const uint32_t offBits = kHeaders + masks * 4 + paletteEntries * 4;
    const uint32_t imageBytes = stride * static_cast<uint32_t>(s.height);
    Bytes b(kHeaders);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, kBfSize, offBits + imageBytes);
    Put32(b, kBfOffBits, offBits);
    Put32(b, kBiSize, 40);
    Put32(b, kBiWidth, static_cast<uint32_t>(s.width));
    Put32(b, kBiHeight, static_cast<uint32_t>(s.topDown ? -s.height : s.height));
    Put16(b, kBiPlanes, 1);
    Put16(b, kBiBitCount, static_cast<uint32_t>(s.bits));
    Put32(b, kBiCompression, s.bitFields ? 3 : 0);
    Put32(b, kBiSizeImage, imageBytes);
    Put32(b, kBiXPels, 3780);  // 96 dpi
    Put32(b, kBiYPels, 3780);
    Put32(b, kBiClrUsed, paletteEntries);
    if (s.bitFields) {
        if (s.bits == 16) {
            Append32(b, 0xF800);
            Append32(b, 0x07E0);
            Append32(b, 0x001F);
        } else {
            Append32(b, 0x00FF0000);
            Append32(b, 0x0000FF00);
            Append32(b, 0x000000FF);
        }
    }
    for (uint32_t i = 0; i < paletteEntries; ++i) {
        const uint8_t level =
            static_cast<uint8_t>(paletteEntries == 1 ? 0 : i * 255 / (paletteEntries - 1));
        b.push_back(level);
        b.push_back(level);
        b.push_back(level);
        b.push_back(0);
    }
    for (int32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < stride; ++x)
            b.push_back(static_cast<uint8_t>((x * 37 + static_cast<uint32_t>(y) * 11) & 0xFF));
    return b;
}

struct Named {
    std::string name;
    Bytes bytes;
    const char* expectation;  // "valid", "error" or "any"
};

std::vector<Named> ValidFiles() {
    std::vector<Named> out;
    const int depths[] = {1, 4, 8, 16, 24, 32};
    for (int bits : depths) {
        for (bool topDown : {false, true}) {
            const std::string name =
                "valid_" + std::to_string(bits) + "bit_" + (topDown ? "topdown" : "bottomup");
            out.push_back({name, Bitmap({7, 5, bits, topDown}), "valid"});
        }
    }
    out.push_back({"valid_16bit_565", Bitmap({6, 4, 16, false, true}), "valid"});
    out.push_back({"valid_32bit_bitfields", Bitmap({6, 4, 32, false, true}), "valid"});
    out.push_back({"valid_8bit_1x1", Bitmap({1, 1, 8}), "valid"});
    out.push_back({"valid_24bit_1x1", Bitmap({1, 1, 24}), "valid"});
    out.push_back({"valid_8bit_wide", Bitmap({33, 2, 8}), "valid"});
    return out;
}

// Each malformed kind, on the depths where it means something.
std::vector<Named> MalformedFiles() {
    std::vector<Named> out;
    auto edit = [&](const std::string& name, const char* expectation, Shape shape,
                    void (*change)(Bytes&)) {
        Bytes b = Bitmap(shape);
        change(b);
        out.push_back({name, b, expectation});
    };
    out.push_back({"empty_file", {}, "error"});
    for (int bits : {8, 24}) {
        const std::string d = std::to_string(bits) + "bit";
        const Shape shape{7, 5, bits};
        // Truncated inside the file header and inside the info header.
        Bytes full = Bitmap(shape);
        out.push_back(
            {"truncated_file_header_" + d, Bytes(full.begin(), full.begin() + 10), "error"});
        out.push_back(
            {"truncated_info_header_" + d, Bytes(full.begin(), full.begin() + 40), "error"});
        edit("height_zero_" + d, "error", shape, [](Bytes& b) { Put32(b, kBiHeight, 0); });
        edit("width_zero_" + d, "error", shape, [](Bytes& b) { Put32(b, kBiWidth, 0); });
        edit("width_negative_" + d, "error", shape,
             [](Bytes& b) { Put32(b, kBiWidth, static_cast<uint32_t>(-7)); });
        edit("height_int_min_" + d, "error", shape,
             [](Bytes& b) { Put32(b, kBiHeight, 0x80000000u); });
        // width x height x depth overflows 32 (and 31) bits.
        edit("size_overflow_" + d, "error", shape, [](Bytes& b) {
            Put32(b, kBiWidth, 0x7FFFFFFF);
            Put32(b, kBiHeight, 0x7FFFFFFF);
            Put32(b, kBiSizeImage, 0);
        });
        edit("size_overflow_wrap_" + d, "error", shape, [](Bytes& b) {
            Put32(b, kBiWidth, 0x10000);
            Put32(b, kBiHeight, 0x10001);
        });
        // Pixels said to start past the end of the file; a reader may take it as short data.
        edit("offbits_past_end_" + d, "any", shape,
             [](Bytes& b) { Put32(b, kBfOffBits, 0x7FFFFFF0); });
        edit("offbits_inside_header_" + d, "any", shape, [](Bytes& b) { Put32(b, kBfOffBits, 4); });
        edit("size_image_huge_" + d, "any", shape,
             [](Bytes& b) { Put32(b, kBiSizeImage, 0xFFFFFFF0u); });
        edit("size_image_short_" + d, "any", shape, [](Bytes& b) { Put32(b, kBiSizeImage, 3); });
        edit("bad_magic_" + d, "any", shape, [](Bytes& b) { b[0] = 'X'; });
        edit("info_size_huge_" + d, "any", shape, [](Bytes& b) { Put32(b, kBiSize, 0xFFFFFFF0u); });
        edit("pixels_truncated_" + d, "any", shape, [](Bytes& b) { b.resize(b.size() - 20); });
    }
    edit("clr_used_huge_8bit", "any", {7, 5, 8},
         [](Bytes& b) { Put32(b, kBiClrUsed, 0xFFFFFFFFu); });
    edit("clr_used_huge_4bit", "any", {7, 5, 4},
         [](Bytes& b) { Put32(b, kBiClrUsed, 0x40000000u); });
    edit("clr_used_huge_1bit", "any", {7, 5, 1},
         [](Bytes& b) { Put32(b, kBiClrUsed, 0x7FFFFFFFu); });
    edit("compressed_rle8", "error", {7, 5, 8}, [](Bytes& b) { Put32(b, kBiCompression, 1); });
    edit("compressed_rle4", "any", {7, 5, 4}, [](Bytes& b) { Put32(b, kBiCompression, 2); });
    edit("compressed_unknown_24bit", "any", {7, 5, 24},
         [](Bytes& b) { Put32(b, kBiCompression, 0x1234); });
    // BI_BITFIELDS declared but no masks follow the header (the palette-less pixels start at 54).
    edit("bitfields_masks_missing_16bit", "any", {6, 4, 16},
         [](Bytes& b) { Put32(b, kBiCompression, 3); });
    edit("bitfields_masks_missing_32bit", "any", {6, 4, 32},
         [](Bytes& b) { Put32(b, kBiCompression, 3); });
    edit("bitfields_masks_zero_16bit", "any", {6, 4, 16, false, true}, [](Bytes& b) {
        Put32(b, kHeaders, 0);
        Put32(b, kHeaders + 4, 0);
        Put32(b, kHeaders + 8, 0);
    });
    edit("bit_count_7", "any", {7, 5, 8}, [](Bytes& b) { Put16(b, kBiBitCount, 7); });
    edit("bit_count_0", "any", {7, 5, 24}, [](Bytes& b) { Put16(b, kBiBitCount, 0); });
    edit("bit_count_huge", "any", {7, 5, 24}, [](Bytes& b) { Put16(b, kBiBitCount, 0xFFFF); });
    edit("planes_zero_24bit", "any", {7, 5, 24}, [](Bytes& b) { Put16(b, kBiPlanes, 0); });
    return out;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "make_corpus: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

Bytes Le32(int32_t v) {
    Bytes b(4);
    Put32(b, 0, static_cast<uint32_t>(v));
    return b;
}
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Settings prefixes, in the layout each fuzz target reads (see its source).
Bytes AdjustPrefix(int32_t brightness, int32_t contrast, bool crop, int32_t l, int32_t t, int32_t w,
                   int32_t h) {
    Bytes flags{static_cast<uint8_t>(crop ? 2 : 0)};
    return Concat({flags, Le32(brightness), Le32(contrast), Le32(l), Le32(t), Le32(w), Le32(h)});
}
Bytes AcquisitionPrefix(int32_t brightness, int32_t contrast, uint8_t category, uint8_t format,
                        uint16_t chunk) {
    // brightness, contrast, category, format, faults, fault kind, stream answer, message
    // answer, message index, driver flags, chunk
    return Concat({Le32(brightness), Le32(contrast),
                   Bytes{category, format, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(chunk),
                         static_cast<uint8_t>(chunk >> 8)}});
}
Bytes PreviewPrefix(int32_t brightness, int32_t contrast, bool crop) {
    // extents (0, 0, 7, 5); resolution 100 dpi and limits 0..10 inches; scan area; settings
    Bytes extents = Concat({Le32(0), Le32(0), Le32(7), Le32(5)});
    Bytes limits = Concat({Le32(100), Le32(0), Le32(10000), Le32(100), Le32(0), Le32(10000)});
    Bytes area = crop ? Concat({Le32(1), Le32(1), Le32(4), Le32(3)})
                      : Concat({Le32(0), Le32(0), Le32(0), Le32(0)});
    return Concat({extents, limits, area, Le32(brightness), Le32(contrast), Bytes{3, 0, 0}});
}

bool WriteCorpus(const std::string& dir) {
    std::vector<Named> files = ValidFiles();
    for (Named& m : MalformedFiles())
        files.push_back(std::move(m));
    bool ok = true;
    for (const Named& f : files) {
        ok &= WriteFile(dir + "/adjust/" + f.name + "_plain",
                        Concat({AdjustPrefix(200, 300, false, 0, 0, 0, 0), f.bytes}));
        ok &= WriteFile(dir + "/adjust/" + f.name + "_crop",
                        Concat({AdjustPrefix(-150, 500, true, 1, 2, 4, 2), f.bytes}));
        ok &= WriteFile(dir + "/acquisition/" + f.name + "_adjust",
                        Concat({AcquisitionPrefix(200, -100, 2, 1, 17), f.bytes}));
        ok &= WriteFile(dir + "/preview/" + f.name + "_crop",
                        Concat({PreviewPrefix(100, 100, true), f.bytes}));
    }
    // Pass-through, finished-file and raw transfers, and one crop past the right edge.
    const Bytes grey = Bitmap({7, 5, 8});
    const Bytes colour = Bitmap({7, 5, 24});
    ok &= WriteFile(dir + "/acquisition/passthrough_8bit",
                    Concat({AcquisitionPrefix(0, 0, 2, 1, 0), grey}));
    ok &= WriteFile(dir + "/acquisition/finished_file_24bit",
                    Concat({AcquisitionPrefix(100, 0, 0, 1, 0), colour}));
    ok &= WriteFile(dir + "/acquisition/raw_format_24bit",
                    Concat({AcquisitionPrefix(100, 0, 2, 0, 0), colour}));
    ok &= WriteFile(dir + "/adjust/crop_past_right_24bit",
                    Concat({AdjustPrefix(10, 10, true, 5, 0, 30, 5), colour}));
    ok &= WriteFile(dir + "/adjust/crop_past_right_8bit",
                    Concat({AdjustPrefix(10, 10, true, 5, 0, 30, 5), grey}));
    ok &= WriteFile(dir + "/preview/no_crop_8bit", Concat({PreviewPrefix(-300, 0, false), grey}));
    // Configuration files for the class id lookup (kind byte, buffer size byte, file text).
    const char* configs[] = {
        "[General]\r\nCLSIDImageFilter={A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6}\r\n",
        "[General]\nCLSIDImageFilter=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6\n",
        "\xEF\xBB\xBF[general]\n  clsidimagefilter = 12345678-9abc-def0-1234-56789abcdef0  \n",
        "[Other]\nCLSIDImageFilter=1\n[General]\nCLSIDUSD=zz\n",
        "[General]\nCLSIDImageFilter=\n",
        "[General\nCLSIDImageFilter=x\n;comment\n=\n[]\n",
    };
    int n = 0;
    for (const char* text : configs) {
        Bytes b{2, 200};
        b.insert(b.end(), text, text + std::strlen(text));
        ok &= WriteFile(dir + "/class_id/config_" + std::to_string(n++), b);
        b[1] = 5;
        ok &= WriteFile(dir + "/class_id/config_short_buffer_" + std::to_string(n++), b);
    }
    return ok;
}

bool WriteMalformed(const std::string& dir) {
    std::string table;
    bool ok = true;
    for (const Named& f : MalformedFiles()) {
        ok &= WriteFile(dir + "/" + f.name + ".bmp", f.bytes);
        table += f.name + " " + f.expectation + "\n";
    }
    ok &= WriteFile(dir + "/table.txt", Bytes(table.begin(), table.end()));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--malformed") == 0)
        return WriteMalformed(argv[2]) ? 0 : 1;
    if (argc == 2 && argv[1][0] != '-')
        return WriteCorpus(argv[1]) ? 0 : 1;
    std::fprintf(stderr, "usage: make_corpus CORPUS_DIR | make_corpus --malformed DIR\n");
    return 2;
}
