// The shipped module is stripped, and its debug file beside it is the one it names: the
// .gnu_debuglink section holds the debug file's name and CRC-32, and the debug file
// describes the same image (image base, timestamp, code and data sections), so that a debugger
// reading a crash dump of the shipped module finds the right symbols.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/com_api.h"
#include "tests/windows/loaded_module.h"

using namespace dll_tests;

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so callers have to test
// for emptiness, as SetUp does.
std::vector<uint8_t> ReadWhole(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// The CRC-32 that .gnu_debuglink records (the zlib polynomial, reflected).
uint32_t Crc32(const std::vector<uint8_t>& bytes) {
    // Starting from all ones makes leading zero bytes count towards the result; with the final
    // complement, empty input gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        // One round per bit, lowest first: `0u - (crc & 1u)` is all ones when the bit shifted out
        // is 1 and zero otherwise, so the polynomial is mixed in only for a 1 bit, without a
        // branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

struct Section {
    std::string name;
    uint32_t virtualAddress = 0;
    uint32_t virtualSize = 0;
    uint32_t rawOffset = 0;
    uint32_t rawSize = 0;
};

// What the tests compare of a PE image: its header fields and its sections, long section
// names resolved through the string table. `error` says what is malformed.
struct PeImage {
    uint64_t imageBase = 0;
    uint32_t timeDateStamp = 0;
    std::vector<Section> sections;
    std::string error;

    // The pointer leads into `sections`, so it holds only while this image lives and its vector is
    // unchanged. Of sections with equal names the first is found; nullptr means none.
    const Section* Find(const std::string& name) const {
        for (const Section& s : sections) {
            if (s.name == name)
                return &s;
        }
        return nullptr;
    }
};

// Copies a T out of the file bytes, whatever their alignment. The offset is compared before the
// subtraction, which could otherwise wrap: with 100 bytes, offset 90 and a 20-byte T, 10 are left
// and the result is false.
template <class T>
bool Fetch(const std::vector<uint8_t>& file, size_t offset, T* out) {
    if (offset > file.size() || file.size() - offset < sizeof(T))
        return false;
    std::memcpy(out, file.data() + offset, sizeof(T));
    return true;
}

PeImage ParsePe(const std::vector<uint8_t>& file) {
    PeImage image;
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS64 nt;
    if (!Fetch(file, 0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
        !Fetch(file, static_cast<size_t>(dos.e_lfanew), &nt) ||
        nt.Signature != IMAGE_NT_SIGNATURE ||
        nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        image.error = "not a 64-bit PE image";
        return image;
    }
    image.imageBase = nt.OptionalHeader.ImageBase;
    image.timeDateStamp = nt.FileHeader.TimeDateStamp;
    // The table follows the optional header, whose length the file states itself. With e_lfanew
    // 0x80 and a SizeOfOptionalHeader of 0xF0 it starts at 0x80 + 0x18 + 0xF0 = 0x188.
    const size_t table = static_cast<size_t>(dos.e_lfanew) +
                         offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                         nt.FileHeader.SizeOfOptionalHeader;
    // The string table comes directly after the symbol table, whose records take 18 bytes each: 10
    // symbols at 0x1000 put it at 0x10B4.
    const size_t strings = static_cast<size_t>(nt.FileHeader.PointerToSymbolTable) +
                           static_cast<size_t>(nt.FileHeader.NumberOfSymbols) * 18;
    for (unsigned i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER header;
        if (!Fetch(file, table + i * sizeof(header), &header)) {
            image.error = "section table cut short";
            return image;
        }
        Section s;
        // A name of exactly 8 characters has no terminating zero, hence the bounded length.
        s.name.assign(reinterpret_cast<const char*>(header.Name),
                      strnlen(reinterpret_cast<const char*>(header.Name), 8));
        // Offsets count from the start of the string table, including its 4-byte size field, so
        // "/4" is the first string in it.
        if (s.name.size() > 1 && s.name[0] == '/') {  // "/offset" into the string table
            const size_t at = strings + std::stoul(s.name.substr(1));
            s.name.clear();
            // Ends at the terminating zero or at the end of the file; an offset beyond the file
            // leaves the name empty.
            for (size_t k = at; k < file.size() && file[k]; ++k)
                s.name.push_back(static_cast<char>(file[k]));
        }
        s.virtualAddress = header.VirtualAddress;
        s.virtualSize = header.Misc.VirtualSize;
        s.rawOffset = header.PointerToRawData;
        s.rawSize = header.SizeOfRawData;
        image.sections.push_back(s);
    }
    return image;
}

class DllSymbolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
#ifdef _MSC_VER
        // A skip returns from SetUp at once and the test body does not run, so neither file is
        // needed in such a build.
        GTEST_SKIP() << "Visual Studio builds keep the module's symbols in a PDB";
#endif
        module_ = ReadWhole(ProgramFolder() + L"\\TAMOSCN_ImageFilter.dll");
        debug_ = ReadWhole(ProgramFolder() + L"\\TAMOSCN_ImageFilter.dll.debug");
        // Checked before parsing, so that a missing file is reported as such and not as a
        // malformed image.
        ASSERT_FALSE(module_.empty());
        ASSERT_FALSE(debug_.empty()) << "no TAMOSCN_ImageFilter.dll.debug beside the module";
        moduleImage_ = ParsePe(module_);
        debugImage_ = ParsePe(debug_);
        ASSERT_EQ(moduleImage_.error, "");
        ASSERT_EQ(debugImage_.error, "");
    }

    std::vector<uint8_t> module_;
    std::vector<uint8_t> debug_;
    PeImage moduleImage_;
    PeImage debugImage_;
};

TEST_F(DllSymbolsTest, ShippedModuleIsStripped) {
    for (const Section& s : moduleImage_.sections) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test: ".gnu_debuglink" passes, ".debug_line" does not.
        EXPECT_NE(s.name.rfind(".debug_", 0), 0u) << "debug section left in the module: " << s.name;
    }
    EXPECT_TRUE(debugImage_.Find(".debug_info")) << "the debug file holds no .debug_info";
}

TEST_F(DllSymbolsTest, DebugLinkNamesTheDebugFileAndItsCrc) {
    const Section* link = moduleImage_.Find(".gnu_debuglink");
    ASSERT_TRUE(link) << "the module names no debug file";
    // The section has to lie inside the file before a pointer into it is used. The virtual size
    // bounds the reads below.
    ASSERT_LE(static_cast<size_t>(link->rawOffset) + link->virtualSize, module_.size());
    const char* data = reinterpret_cast<const char*>(module_.data() + link->rawOffset);
    const std::string name(data, strnlen(data, link->virtualSize));
    EXPECT_EQ(name, "TAMOSCN_ImageFilter.dll.debug");
    // The CRC sits at the next multiple of 4 after the name and its zero. The expected name has 29
    // characters, so (29 + 1 + 3) & ~3 = 32, and the section needs at least 36 bytes.
    const size_t crcAt = (name.size() + 1 + 3) & ~size_t(3);
    uint32_t recorded = 0;
    ASSERT_LE(crcAt + 4, link->virtualSize);
    std::memcpy(&recorded, data + crcAt, 4);
    EXPECT_EQ(recorded, Crc32(debug_)) << std::hex << "recorded 0x" << recorded;
}

TEST_F(DllSymbolsTest, DebugFileDescribesTheSameImage) {
    EXPECT_EQ(debugImage_.imageBase, moduleImage_.imageBase);
    // The debug file's image is larger: it maps its debug sections too.
    EXPECT_EQ(debugImage_.timeDateStamp, moduleImage_.timeDateStamp);
    // Symbols resolve by address, so the sections must lie at the same addresses with the same
    // sizes in both images. File offsets and raw sizes are not compared.
    for (const char* name : {".text", ".rdata", ".data"}) {
        SCOPED_TRACE(name);
        const Section* shipped = moduleImage_.Find(name);
        const Section* described = debugImage_.Find(name);
        // An assertion and not an expectation, because both pointers are dereferenced below.
        ASSERT_TRUE(shipped && described);
        EXPECT_EQ(described->virtualAddress, shipped->virtualAddress);
        EXPECT_EQ(described->virtualSize, shipped->virtualSize);
    }
}

}  // namespace
