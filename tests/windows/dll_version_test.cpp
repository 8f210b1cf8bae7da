// The module's version resource, read back the way Explorer and an installer read it
// (GetFileVersionInfoSizeW, GetFileVersionInfoW, VerQueryValueW), against the version that
// the build set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com_api.h"
#include "tamoscn_version.h"
#include "tests/windows/loaded_module.h"

using namespace dll_tests;

namespace {

// Converts each char by itself, with no code page involved: ASCII characters keep their values,
// and the result has as many characters as the text has bytes.
std::wstring Widen(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

class DllVersionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = ProgramFolder() + L"\\TAMOSCN_ImageFilter.dll";
        DWORD ignored = 0;
        // The size is asked for first because the caller supplies the buffer. Zero means failure;
        // the second argument carries nothing of use.
        const DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
        ASSERT_NE(size, 0u) << "no version resource; GetLastError " << GetLastError();
        block_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, block_.data()));
    }

    // The string value `name` of the U.S. English, Unicode table; empty when missing.
    std::wstring StringValue(const wchar_t* name) {
        // The table's name joins the language, 0409, and the code page, 04B0 (1200 in decimal),
        // both in hexadecimal.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(block_.data(), query.c_str(), &value, &length) || !value)
            return std::wstring();
        // Copies up to the first zero character, so the result does not depend on block_
        // afterwards.
        return std::wstring(static_cast<const wchar_t*>(value));
    }

    std::wstring path_;
    // VerQueryValueW returns pointers into this block, so it must stay unchanged while they are in
    // use; they are not freed separately.
    std::vector<unsigned char> block_;
};

TEST_F(DllVersionTest, FixedPartCarriesTheProjectVersion) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The query "\" selects the root of the resource, which is the fixed binary part.
    ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two 16-bit numbers, the more significant in the high half. Version 2.5.7
    // gives 0x00020005 and 0x00070000, the fourth number being zero.
    const DWORD expectedMs = (TAMOSCN_VERSION_MAJOR << 16) | TAMOSCN_VERSION_MINOR;
    const DWORD expectedLs = TAMOSCN_VERSION_PATCH << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, expectedMs) << std::hex << fixed->dwFileVersionMS;
    EXPECT_EQ(fixed->dwFileVersionLS, expectedLs) << std::hex << fixed->dwFileVersionLS;
    EXPECT_EQ(fixed->dwProductVersionMS, expectedMs);
    EXPECT_EQ(fixed->dwProductVersionLS, expectedLs);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

// `name` only labels a failure, in narrow characters for SCOPED_TRACE; `key` is what is looked up.
struct StringCase {
    const char* name;
    const wchar_t* key;
    std::wstring expected;
};

TEST_F(DllVersionTest, StringTableNamesTheBuild) {
    const StringCase cases[] = {
        {"FileVersion", L"FileVersion", Widen(TAMOSCN_VERSION_STRING)},
        {"ProductVersion", L"ProductVersion", Widen(TAMOSCN_VERSION_STRING)},
        {"OriginalFilename", L"OriginalFilename", L"TAMOSCN_ImageFilter.dll"},
        {"CompanyName", L"CompanyName", Widen(TAMOSCN_COMPANY_NAME)},
        {"ProductName", L"ProductName", Widen(TAMOSCN_PRODUCT_NAME)},
        {"LegalCopyright", L"LegalCopyright", Widen(TAMOSCN_LEGAL_COPYRIGHT)},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringValue(c.key), c.expected);
    }
    // Only its presence is checked, as the wording is not fixed by the build's version macros.
    EXPECT_FALSE(StringValue(L"FileDescription").empty());
    // The version the build recorded starts with the project's number.
    EXPECT_EQ(StringValue(L"FileVersion").rfind(Widen(TAMOSCN_VERSION_NUMBER "+"), 0), 0u);
}

}  // namespace
