// Writes the fuzzers' seed corpus and the malformed-bitmap table's files.
//
//   make_corpus CORPUS_DIR     one folder per fuzz target (adjust, acquisition, preview,
//                              class_id, png, tiff), each seed a valid or malformed bitmap (or
//                              PNG or TIFF) file behind that target's settings prefix
//   make_corpus --malformed DIR   only the malformed bitmap files, with DIR/table.txt listing
//                              "name expectation" per line: `error` (every build must refuse
//                              it) or `any` (a decoder may accept it; never a crash)
//
// Standard library and zlib only (with tests/support/malformed_bitmaps.cpp, which holds the
// malformed files, fuzz/png_seeds.cpp, the PNG seeds, and tests/tiff/tiff_seed_files.cpp, the
// TIFF target's), so that scripts/make-corpus can build it with any C++ compiler and the
// Windows build can run it under Wine.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/png_seeds.h"
#include "tests/support/malformed_bitmaps.h"
#include "tests/tiff/tiff_seed_files.h"

namespace {

using namespace malformed_bitmaps;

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
// Adjust's flag bit 2 (compareRoutes) also runs the colour path's decoder route and compares,
// with the source read in place (bit 4), so that a plain page takes the table route; bit 3
// reads the input as a DIB (read in place too).
Bytes AdjustPrefix(int32_t brightness, int32_t contrast, bool crop, int32_t l, int32_t t, int32_t w,
                   int32_t h, bool compareRoutes = false, bool dib = false) {
    Bytes flags{
        static_cast<uint8_t>((crop ? 2 : 0) | (compareRoutes ? 4 | 16 : 0) | (dib ? 8 | 16 : 0))};
    return Concat({flags, Le32(brightness), Le32(contrast), Le32(l), Le32(t), Le32(w), Le32(h)});
}
// The adjust target's flags for registered row `row` of engine/page_forms.cpp (bit 3 its low
// bit, bits 5 and 6 the next two), the source read in place (bit 4) as the filter's buffer is.
Bytes AdjustFormPrefix(uint8_t row, int32_t brightness, int32_t contrast) {
    Bytes flags{static_cast<uint8_t>((row & 1) << 3 | (row & 6) << 4 | 16)};
    return Concat({flags, Le32(brightness), Le32(contrast), Le32(0), Le32(0), Le32(0), Le32(0)});
}
// The TIFF form's row: after the bitmap file, the DIB, JPEG and PNG.
constexpr uint8_t kTiffFormRow = 4;
// Acquisition formats: 0 raw, 1 the bitmap file's, 2 a vendor's own id, 6 PNG. Driver flags: 4 two
// images, 8 a jam reported at the end of stream.
Bytes AcquisitionPrefix(int32_t brightness, int32_t contrast, uint8_t category, uint8_t format,
                        uint16_t chunk, uint8_t driverFlags = 0) {
    // brightness, contrast, category, format, faults, fault kind, stream answer, message
    // answer, message index, driver flags, chunk
    return Concat({Le32(brightness), Le32(contrast),
                   Bytes{category, format, 0, 0, 0, 0, 0, driverFlags, static_cast<uint8_t>(chunk),
                         static_cast<uint8_t>(chunk >> 8)}});
}

Bytes Text(const char* text) {
    return Bytes(text, text + std::strlen(text));
}

// Pages the filter hands on as the driver wrote them: document formats and a vendor's JPEG
// under ids it does not list, a placeholder header never rewritten, an incomplete colour page.
std::vector<Named> UnadjustedPages() {
    Bytes placeholder = Bitmap({9, 4, 8});
    std::fill(placeholder.begin(), placeholder.begin() + 54, 0);
    Bytes incomplete = Bitmap({12, 8, 24});
    incomplete.resize(incomplete.size() / 2);
    return {
        {"unadjusted_pdf", Text("%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>\nendobj\n%%EOF\n"),
         "error"},
        {"unadjusted_xps",
         Concat({Bytes{'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0}, Text("FixedDocumentSequence.fdseq")}),
         "error"},
        {"unadjusted_jbig2", Bytes{0x97, 'J', 'B', '2', '\r', '\n', 0x1A, '\n', 1, 0, 0, 0, 1},
         "error"},
        {"unadjusted_jpeg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F',  0,
                                  1,    1,    0,    0,    1, 0,  1,   0,   0,   0xFF, 0xD9},
         "error"},
        {"unadjusted_placeholder_header", placeholder, "error"},
        {"unadjusted_incomplete_24bit", incomplete, "error"},
    };
}
Bytes PreviewPrefix(int32_t brightness, int32_t contrast, bool crop) {
    // extents (0, 0, 7, 5); resolution 100 dpi and limits 0..10 inches; scan area; settings
    Bytes extents = Concat({Le32(0), Le32(0), Le32(7), Le32(5)});
    Bytes limits = Concat({Le32(100), Le32(0), Le32(10000), Le32(100), Le32(0), Le32(10000)});
    Bytes area = crop ? Concat({Le32(1), Le32(1), Le32(4), Le32(3)})
                      : Concat({Le32(0), Le32(0), Le32(0), Le32(0)});
    return Concat({extents, limits, area, Le32(brightness), Le32(contrast), Bytes{3, 0, 0}});
}

// Inputs that once stopped a target, kept byte for byte so that every run tries them again.
struct Finding {
    const char* target;
    const char* name;
    const char* hex;  // the whole input
};
const Finding kFindings[] = {
    // The acquisition prefix of AcquisitionPrefix(200, -100, 2, 1, 17), then an 8-bit file of
    // 4 x 16,776,953 top-down rows: its 67,108,890 bytes are 26 more than an allocation may
    // take under fuzz-run's 64 MiB cap, the grey path's pixel buffer of the time (67,107,812)
    // was not. The growth of the application's stream failed, then a row write (the writers
    // still wrote row by row); the application was told the whole file's size for a stream 28
    // bytes short. Its bound skips it in fuzz_acquisition; the
    // _large target runs it.
    {"acquisition", "finding_told_size_after_failed_write",
     "c80000009cffffff02010000000000001100424d5e0440000000003300d8000000d80000"
     "04000000070100fffd00080000000000000042ffff0201000000000000110000d52c5137"
     "399bc0e50a2f"},
};

Bytes FromHex(const char* hex) {
    Bytes out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

bool WriteCorpus(const std::string& dir) {
    std::vector<Named> files = ValidFiles();
    for (Named& m : MalformedFiles())
        files.push_back(std::move(m));
    for (Named& m : UnadjustedPages())
        files.push_back(std::move(m));
    bool ok = true;
    for (const Named& f : files) {
        ok &= WriteFile(dir + "/adjust/" + f.name + "_plain",
                        Concat({AdjustPrefix(200, 300, false, 0, 0, 0, 0), f.bytes}));
        ok &= WriteFile(dir + "/adjust/" + f.name + "_crop",
                        Concat({AdjustPrefix(-150, 500, true, 1, 2, 4, 2), f.bytes}));
        ok &= WriteFile(dir + "/adjust/" + f.name + "_routes",
                        Concat({AdjustPrefix(150, 300, true, -3, 2, 9, 40, true), f.bytes}));
        ok &= WriteFile(dir + "/acquisition/" + f.name + "_adjust",
                        Concat({AcquisitionPrefix(200, -100, 2, 1, 17), f.bytes}));
        // The same bitmap as a DIB (a MEMORYBMP page), both routes compared.
        ok &= WriteFile(
            dir + "/adjust/" + f.name + "_dib",
            Concat({AdjustPrefix(150, 300, true, -3, 2, 9, 40, true, true), DibOf(f.bytes)}));
        ok &= WriteFile(dir + "/acquisition/" + f.name + "_memorybmp",
                        Concat({AcquisitionPrefix(200, -100, 2, 3, 17), DibOf(f.bytes)}));
        ok &= WriteFile(dir + "/preview/" + f.name + "_crop",
                        Concat({PreviewPrefix(100, 100, true), f.bytes}));
    }
    // DIBs the engine refuses, as MEMORYBMP pages and straight into the engine's DIB form.
    for (const Named& f : RefusedDibs()) {
        ok &= WriteFile(dir + "/adjust/" + f.name,
                        Concat({AdjustPrefix(150, 300, false, 0, 0, 0, 0, false, true), f.bytes}));
        ok &= WriteFile(dir + "/acquisition/" + f.name,
                        Concat({AcquisitionPrefix(200, -100, 2, 3, 17), f.bytes}));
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
    // Plain pages, each way up, read in place (the table route) and compared with the decoder
    // route.
    ok &=
        WriteFile(dir + "/adjust/table_24bit",
                  Concat({AdjustPrefix(120, 250, false, 0, 0, 0, 0, true), Bitmap({40, 70, 24})}));
    ok &= WriteFile(dir + "/adjust/table_32bit_top_down_bit_fields",
                    Concat({AdjustPrefix(-80, 400, true, 3, 5, 30, 60, true),
                            Bitmap({20, 50, 32, true, true})}));
    ok &= WriteFile(dir + "/preview/no_crop_8bit", Concat({PreviewPrefix(-300, 0, false), grey}));
    // Pages handed on unadjusted: under a vendor's format id, in a batch of two, and a whole
    // page whose end of stream reports a jam.
    for (const Named& page : UnadjustedPages()) {
        ok &= WriteFile(dir + "/acquisition/" + page.name + "_vendor_format",
                        Concat({AcquisitionPrefix(150, 300, 2, 2, 100, 4), page.bytes}));
        ok &= WriteFile(dir + "/preview/" + page.name,
                        Concat({PreviewPrefix(150, 300, true), page.bytes}));
    }
    ok &= WriteFile(dir + "/acquisition/jammed_8bit",
                    Concat({AcquisitionPrefix(150, 300, 2, 1, 50, 8 | 4), grey}));
    ok &= WriteFile(dir + "/acquisition/empty_page_batch",
                    Concat({AcquisitionPrefix(150, 300, 2, 1, 50, 4)}));
    // TIFF files behind the TIFF target's prefix (flags, brightness, contrast).
    for (const auto& [name, bytes] : TiffSeedFiles()) {
        ok &= WriteFile(dir + "/tiff/" + name, Concat({{0, 150, 0, 0, 0, 44, 1, 0, 0}, bytes}));
        ok &= WriteFile(dir + "/tiff/" + name + "_dark",
                        Concat({{0, 56, 255, 255, 255, 100, 0, 0, 0}, bytes}));
        // The same files in the adjust target's TIFF row.
        ok &= WriteFile(dir + "/adjust/tiff_form_" + name,
                        Concat({AdjustFormPrefix(kTiffFormRow, 150, 300), bytes}));
    }
    for (const Finding& finding : kFindings)
        ok &= WriteFile(dir + "/" + finding.target + "/" + finding.name, FromHex(finding.hex));
    // PNG pages behind the PNG target's prefix: flags (bit 1: CRCs put right), brightness,
    // contrast; each page also with one byte of its image data changed.
    for (const PngSeed& seed : PngSeedFiles()) {
        const Bytes prefix = Concat({Bytes{2}, Le32(150), Le32(300)});
        ok &= WriteFile(dir + "/png/" + seed.name, Concat({prefix, seed.file}));
        Bytes changed = seed.file;
        changed[changed.size() - 20] ^= 0x40;
        ok &= WriteFile(dir + "/png/" + seed.name + "_changed", Concat({prefix, changed}));
        // The same page as a PNG item through the filter, in chunks of 100 bytes.
        ok &= WriteFile(dir + "/acquisition/png_item_" + seed.name,
                        Concat({AcquisitionPrefix(150, 300, 2, 6, 100), seed.file}));
    }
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
