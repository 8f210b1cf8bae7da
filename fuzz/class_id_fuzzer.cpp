// The class id text parse and the INI value reading behind the class id lookup.
//
// Byte 0 picks the component kind, byte 1 the buffer size given to GetPrivateProfileStringW;
// the rest is (a) the content of the configuration file, read back through the INI reader and
// through ReadConfiguredClassId, and (b) as 16-bit characters, a class id text for the parse.
//
// Checked: the INI reader never writes past the buffer it was given and always ends it with a
// zero, returning the characters before that zero; the lookup leaves the class id alone when
// it answers false; the parse never reads past the terminating zero (AddressSanitizer); no
// memory stays allocated.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz/fuzz_support.h"
#include "platform/shell_api.h"
#include "server/class_id_lookup.h"
#include "server/class_id_text.h"

namespace {

std::string g_folder;      // the stand-in's common application-data folder
std::string g_configFile;  // the network variant's configuration file inside it
std::wstring g_configFileWide;

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

void CheckIniRead(const wchar_t* section, const wchar_t* key, DWORD size) {
    constexpr wchar_t kGuard = 0x7E57;
    std::vector<wchar_t> buffer(size + 8, kGuard);
    const DWORD copied = GetPrivateProfileStringW(section, key, L"default  ", buffer.data(), size,
                                                  g_configFileWide.c_str());
    for (size_t i = size; i < buffer.size(); ++i)
        FUZZ_CHECK(buffer[i] == kGuard);  // nothing past the given size
    if (size == 0)
        return;
    FUZZ_CHECK(copied < size);
    FUZZ_CHECK(buffer[copied] == L'\0');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/tamoscn-fuzz-config-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    g_folder = folder;
    const std::string package = g_folder + "/Tamo/TamoScn_NET";
    std::string command = "mkdir -p '" + package + "'";
    if (std::system(command.c_str()) != 0)
        std::abort();
    g_configFile = package + "/TAMOSCN_ConfigMain.ini";
    g_configFileWide.assign(g_configFile.begin(), g_configFile.end());
    setenv("TAMOSCN_HOST_COMMON_APPDATA", g_folder.c_str(), 1);
    return 0;
}

namespace {

void LookUpOnce(FuzzInput& input) {
    const LONG kind = static_cast<LONG>(input.Byte() % 6);
    const DWORD bufferSize = input.Byte();
    const std::vector<uint8_t> rest = input.Rest();

    // (b) The parse, on the bytes as 16-bit characters.
    std::vector<WCHAR> text;
    for (size_t i = 0; i + 1 < rest.size(); i += 2)
        text.push_back(static_cast<WCHAR>(rest[i] | rest[i + 1] << 8));
    text.push_back(L'\0');
    (void)ParseClassIdText(text.data());

    // (a) The same bytes as the configuration file.
    if (!WriteFile(g_configFile, rest))
        return;
    CheckIniRead(L"General", L"CLSIDImageFilter", bufferSize);
    CheckIniRead(L"General", nullptr, bufferSize);
    CheckIniRead(nullptr, nullptr, bufferSize);

    const GUID sentinel = {0x5EA7C0DE, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    GUID classId = sentinel;
    if (!ReadConfiguredClassId(nullptr, kind, classId))
        FUZZ_CHECK(IsEqualGUID(classId, sentinel));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzRunChecked(data, size, LookUpOnce);
}
