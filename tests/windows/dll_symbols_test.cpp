// The shipped module is stripped, and its symbols beside it are the ones it names, so that a
// debugger reading a crash dump of the shipped module finds the right symbols:
// - clang and lld (the windows preset): the module's CodeView record (RSDS) names
//   TAMOSCN_ImageFilter.pdb without a folder, with the signature and age of that PDB;
// - gcc's binutils: the .gnu_debuglink section holds the debug file's name and CRC-32, and the
//   debug file describes the same image (image base, timestamp, code and data sections).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/com_api.h"
#include "tests/windows/loaded_module.h"
#include "tools/common/tool_text.h"

using namespace dll_tests;

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so callers have to test
// for emptiness, as SetUp does.
std::vector<uint8_t> ReadWhole(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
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
// The CodeView record of a debug directory entry: the PDB's signature, age and name.
struct CodeViewRecord {
    uint32_t timeDateStamp = 0;  // the debug directory entry's
    GUID signature = {};
    uint32_t age = 0;
    std::string pdbName;
};

struct PeImage {
    uint64_t imageBase = 0;
    uint32_t timeDateStamp = 0;
    uint32_t symbolTable = 0;  // the COFF symbol table's file offset (0: none)
    std::vector<Section> sections;
    std::vector<CodeViewRecord> codeView;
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
    image.symbolTable = nt.FileHeader.PointerToSymbolTable;
    const size_t table = static_cast<size_t>(dos.e_lfanew) +
                         offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                         nt.FileHeader.SizeOfOptionalHeader;
    const size_t strings = static_cast<size_t>(nt.FileHeader.PointerToSymbolTable) +
                           static_cast<size_t>(nt.FileHeader.NumberOfSymbols) * 18;
    for (unsigned i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER header;
        if (!Fetch(file, table + i * sizeof(header), &header)) {
            image.error = "section table cut short";
            return image;
        }
        Section s;
        s.name.assign(reinterpret_cast<const char*>(header.Name),
                      strnlen(reinterpret_cast<const char*>(header.Name), 8));
        if (s.name.size() > 1 && s.name[0] == '/') {  // "/offset" into the string table
            const size_t at = strings + std::stoul(s.name.substr(1));
            s.name.clear();
            for (size_t k = at; k < file.size() && file[k]; ++k)
                s.name.push_back(static_cast<char>(file[k]));
        }
        s.virtualAddress = header.VirtualAddress;
        s.virtualSize = header.Misc.VirtualSize;
        s.rawOffset = header.PointerToRawData;
        s.rawSize = header.SizeOfRawData;
        image.sections.push_back(s);
    }
    const IMAGE_DATA_DIRECTORY debug = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG];
    for (const Section& s : image.sections) {
        if (debug.Size == 0 || debug.VirtualAddress < s.virtualAddress ||
            debug.VirtualAddress - s.virtualAddress >= s.rawSize)
            continue;
        const size_t at = s.rawOffset + (debug.VirtualAddress - s.virtualAddress);
        for (size_t i = 0; i < debug.Size / sizeof(IMAGE_DEBUG_DIRECTORY); ++i) {
            IMAGE_DEBUG_DIRECTORY entry;
            char magic[4];
            CodeViewRecord record;
            if (!Fetch(file, at + i * sizeof(entry), &entry)) {
                image.error = "debug directory cut short";
                return image;
            }
            if (entry.Type != IMAGE_DEBUG_TYPE_CODEVIEW)
                continue;
            const size_t data = entry.PointerToRawData;
            if (entry.SizeOfData < 24 || !Fetch(file, data, &magic) ||
                std::memcmp(magic, "RSDS", 4) || !Fetch(file, data + 4, &record.signature) ||
                !Fetch(file, data + 20, &record.age) || file.size() - data < entry.SizeOfData) {
                image.error = "a CodeView entry that is no RSDS record";
                return image;
            }
            const char* name = reinterpret_cast<const char*>(file.data() + data + 24);
            record.pdbName.assign(name, strnlen(name, entry.SizeOfData - 24));
            record.timeDateStamp = entry.TimeDateStamp;
            image.codeView.push_back(record);
        }
    }
    return image;
}

#if defined(__clang__)
// The info stream of a PDB (an MSF 7.00 file): its signature and age.
struct PdbInfo {
    GUID signature = {};
    uint32_t age = 0;
    std::string error;
};

PdbInfo ReadPdbInfo(const std::vector<uint8_t>& file) {
    static const char kMagic[] =
        "Microsoft C/C++ MSF 7.00\r\n\x1a"
        "DS\0\0";
    struct SuperBlock {
        char magic[32];
        uint32_t blockSize, freeBlockMap, blockCount, directoryBytes, unknown, blockMap;
    } super;
    PdbInfo info;
    if (!Fetch(file, 0, &super) || std::memcmp(super.magic, kMagic, sizeof(super.magic)) ||
        super.blockSize == 0 || super.blockSize % 512 != 0) {
        info.error = "not an MSF 7.00 file";
        return info;
    }
    const size_t block = super.blockSize;
    // The stream directory's first block: stream count, stream sizes, then each stream's
    // blocks. Stream 1 (the info stream) is a few bytes, in one block: its number follows
    // stream 0's blocks.
    uint32_t directoryBlock = 0, streamCount = 0, size0 = 0, size1 = 0, infoBlock = 0;
    if (!Fetch(file, super.blockMap * block, &directoryBlock) ||
        !Fetch(file, directoryBlock * block, &streamCount) || streamCount < 2 ||
        !Fetch(file, directoryBlock * block + 4, &size0) ||
        !Fetch(file, directoryBlock * block + 8, &size1) || size1 < 28) {
        info.error = "no info stream";
        return info;
    }
    const size_t blocks0 = size0 == 0xFFFFFFFFu ? 0 : (size0 + block - 1) / block;
    const size_t infoBlockAt = directoryBlock * block + 4 + 4 * size_t(streamCount) + 4 * blocks0;
    if (infoBlockAt + 4 > directoryBlock * block + block || !Fetch(file, infoBlockAt, &infoBlock) ||
        !Fetch(file, infoBlock * block + 8, &info.age) ||
        !Fetch(file, infoBlock * block + 12, &info.signature))
        info.error = "info stream cut short";
    return info;
}

#endif

class DllSymbolsTest : public ::testing::Test {
  protected:
    // The file beside the module that holds its symbols.
#if defined(__clang__)
    static constexpr const wchar_t* kSymbols = L"TAMOSCN_ImageFilter.pdb";
#else
    static constexpr const wchar_t* kSymbols = L"TAMOSCN_ImageFilter.dll.debug";
#endif

    void SetUp() override {
#ifdef _MSC_VER
        GTEST_SKIP() << "Visual Studio builds keep the module's symbols in a PDB of their own";
#endif
        module_ = ReadWhole(ProgramFolder() + L"\\TAMOSCN_ImageFilter.dll");
        symbols_ = ReadWhole(ProgramFolder() + L"\\" + kSymbols);
        ASSERT_FALSE(module_.empty());
        ASSERT_FALSE(symbols_.empty()) << "no symbols beside the module";
        moduleImage_ = ParsePe(module_);
        ASSERT_EQ(moduleImage_.error, "");
    }

    std::vector<uint8_t> module_;
    std::vector<uint8_t> symbols_;
    PeImage moduleImage_;
};

TEST_F(DllSymbolsTest, ShippedModuleIsStripped) {
    for (const Section& s : moduleImage_.sections) {
        EXPECT_NE(s.name.rfind(".debug_", 0), 0u) << "debug section left in the module: " << s.name;
    }
}

#if defined(__clang__)
TEST_F(DllSymbolsTest, CodeViewRecordNamesThePdbBesideIt) {
    ASSERT_EQ(moduleImage_.codeView.size(), 1u) << "the module names no PDB";
    const CodeViewRecord& record = moduleImage_.codeView[0];
    EXPECT_EQ(record.pdbName, "TAMOSCN_ImageFilter.pdb") << "a PDB named with a build folder";
    EXPECT_EQ(record.timeDateStamp, moduleImage_.timeDateStamp);
    EXPECT_EQ(moduleImage_.symbolTable, 0u) << "a COFF symbol table left in the module";
    const PdbInfo pdb = ReadPdbInfo(symbols_);
    ASSERT_EQ(pdb.error, "");
    EXPECT_EQ(tools_common::GuidText(pdb.signature), tools_common::GuidText(record.signature));
    EXPECT_EQ(pdb.age, record.age);
}
#else
// The CRC-32 that .gnu_debuglink records (the zlib polynomial, reflected).
uint32_t Crc32(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

TEST_F(DllSymbolsTest, DebugLinkNamesTheDebugFileAndItsCrc) {
    const Section* link = moduleImage_.Find(".gnu_debuglink");
    ASSERT_TRUE(link) << "the module names no debug file";
    ASSERT_LE(static_cast<size_t>(link->rawOffset) + link->virtualSize, module_.size());
    const char* data = reinterpret_cast<const char*>(module_.data() + link->rawOffset);
    const std::string name(data, strnlen(data, link->virtualSize));
    EXPECT_EQ(name, "TAMOSCN_ImageFilter.dll.debug");
    const size_t crcAt = (name.size() + 1 + 3) & ~size_t(3);
    uint32_t recorded = 0;
    ASSERT_LE(crcAt + 4, link->virtualSize);
    std::memcpy(&recorded, data + crcAt, 4);
    EXPECT_EQ(recorded, Crc32(symbols_)) << std::hex << "recorded 0x" << recorded;
}

TEST_F(DllSymbolsTest, DebugFileDescribesTheSameImage) {
    const PeImage debugImage = ParsePe(symbols_);
    ASSERT_EQ(debugImage.error, "");
    EXPECT_TRUE(debugImage.Find(".debug_info")) << "the debug file holds no .debug_info";
    EXPECT_EQ(debugImage.imageBase, moduleImage_.imageBase);
    // The debug file's image is larger: it maps its debug sections too.
    EXPECT_EQ(debugImage.timeDateStamp, moduleImage_.timeDateStamp);
    for (const char* name : {".text", ".rdata", ".data"}) {
        SCOPED_TRACE(name);
        const Section* shipped = moduleImage_.Find(name);
        const Section* described = debugImage.Find(name);
        ASSERT_TRUE(shipped && described);
        EXPECT_EQ(described->virtualAddress, shipped->virtualAddress);
        EXPECT_EQ(described->virtualSize, shipped->virtualSize);
    }
}

#endif

}  // namespace
