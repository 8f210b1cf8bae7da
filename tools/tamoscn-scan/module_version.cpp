// Module versions and trace output (see module_version.h).
#include "tools/tamoscn-scan/module_version.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/com_api.h"

#ifdef _WIN32

// Both the query and the read can fail. A size of 0 covers a file that can't be opened as well as
// one with no resource, and either way the caller gets a sentence to print.
std::string ModuleVersionText(const std::filesystem::path& module) {
    const std::wstring path = module.wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return "no version resource";
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return "the version resource cannot be read";
    std::string text;
    // VerQueryValueW sets this and the product pointer to addresses inside `block`, so nothing is
    // freed and neither may be used after `block` is gone.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
        // Each 32-bit half packs two numbers, high word first: 0x00010002 prints as 1.2.
        char number[64];
        std::snprintf(number, sizeof number, "file version %lu.%lu.%lu.%lu",
                      static_cast<unsigned long>(HIWORD(fixed->dwFileVersionMS)),
                      static_cast<unsigned long>(LOWORD(fixed->dwFileVersionMS)),
                      static_cast<unsigned long>(HIWORD(fixed->dwFileVersionLS)),
                      static_cast<unsigned long>(LOWORD(fixed->dwFileVersionLS)));
        text = number;
    }
    wchar_t* product = nullptr;
    // 040904B0 is the string table for US English in Unicode. A module that keeps its strings
    // under another language yields only the file version.
    if (VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                       reinterpret_cast<void**>(&product), &length) &&
        product) {
        text += text.empty() ? "product version " : ", product version ";
        for (const wchar_t* c = product; *c; ++c)
            text.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
    }
    return text.empty() ? "a version resource without a version" : text;
}

void ShowModuleTrace() {}

#else

// A file that can't be opened reads as empty and so gives the same answer as one without the
// marker.
std::string ModuleVersionText(const std::filesystem::path& module) {
    std::ifstream in(module, std::ios::binary);
    // Read in one piece, not a character at a time: a sanitizer build's module is megabytes,
    // which took the unoptimised tool a second for every run.
    std::ostringstream read;
    read << in.rdbuf();
    const std::string bytes = read.str();
    static const char kMarker[] = "TAMOSCN-VERSION:";
    const size_t at = bytes.find(kMarker);
    if (at == std::string::npos)
        return "no version text in the shared object";
    // sizeof counts the terminating zero, so 17 - 1 skips the marker's 16 characters.
    const size_t start = at + sizeof kMarker - 1;
    const size_t end = bytes.find('\0', start);
    return bytes.substr(start, end == std::string::npos ? std::string::npos : end - start) +
           " (the version text in the shared object; the host build has no version resource)";
}

void ShowModuleTrace() {
    setenv("TAMOSCN_HOST_TRACE", "1", 0);
    // setvbuf must come before any other use of the stream, so call this before the first printf.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

#endif
