// The host stand-ins of the shell and kernel calls the class id lookup makes: INI reading
// with the platform's conventions and return values, the folder setting, wcscat_s and the
// module path.
#include <gtest/gtest.h>

#include <cerrno>
#include <cwchar>
#include <string>

#include "platform/shell_api.h"
#include "tests/server/config_folder_host.h"
#include "tests/support/test_printers.h"

namespace {

// Checks the host versions of the Windows calls that the class id lookup depends on: INI reading
// and writing, the folder setting, wcscat_s and the module path. The INI tests write a file
// through the folder fixture and read it back through the Windows-style functions, comparing both
// text and returned length. The later two groups need no file. Together they fix the return values
// for cut, missing and invalid input that calling code uses to tell success from failure.
class IniStandInTest : public ConfigFolderTest {
  protected:
    std::wstring FilePath() {
        WCHAR path[MAX_PATH] = {};
        EXPECT_HR_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path), S_OK);
        return std::wstring(path) + L"\\Tamo\\TamoScn_NET\\TAMOSCN_ConfigMain.ini";
    }
    std::wstring Read(const wchar_t* section, const wchar_t* key, const wchar_t* fallback,
                      DWORD size = MAX_PATH, DWORD* count = nullptr) {
        WCHAR value[MAX_PATH];
        // Filling with a visible character exposes a returned count that is too large: the string
        // built from it would contain '#'. The size passed in must not exceed MAX_PATH, the length
        // of this buffer.
        std::wmemset(value, L'#', MAX_PATH);
        const DWORD n =
            GetPrivateProfileStringW(section, key, fallback, value, size, FilePath().c_str());
        if (count)
            *count = n;
        // Built from the count, not up to the first zero, because name lists contain zeros between
        // their entries.
        return std::wstring(value, n);
    }
};

TEST_F(IniStandInTest, FolderIsTheHostSetting) {
    WCHAR path[MAX_PATH] = {};
    ASSERT_HR_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::wstring(path), std::wstring(folder_.begin(), folder_.end()));
    EXPECT_HR_EQ(SHGetFolderPathW(nullptr, 0x001A /* another folder */, nullptr, 0, path),
                 E_INVALIDARG);
    EXPECT_HR_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, nullptr),
                 E_INVALIDARG);
}

TEST_F(IniStandInTest, LookupConventions) {
    WriteConfig("NET",
                "\xEF\xBB\xBF; comment line\r\n"
                "[First]\r\n"
                "Key=first section\r\n"
                "  [ General ]  \r\n"
                "  Spaced   =   value with  inner  blanks   \r\n"
                "Quoted=\"  kept inside  \"\r\n"
                "Semicolon=a;b\r\n"
                "Empty=\r\n"
                "Twice=one\r\n"
                "Twice=two\r\n"
                "[general]\r\n"
                "Later=not seen: only the first section of a name is read\r\n"
                "[Last]\n"
                "Unix=lf only");
    // Section and key match without regard to case, and blanks around the section name, key and
    // value are dropped while those inside the value stay.
    EXPECT_EQ(Read(L"GENERAL", L"spaced", L"d"), L"value with  inner  blanks");
    // One pair of surrounding quotes is removed, and the blanks inside them are kept.
    EXPECT_EQ(Read(L"General", L"Quoted", L"d"), L"  kept inside  ");
    EXPECT_EQ(Read(L"General", L"Semicolon", L"d"), L"a;b");
    // A key that is present but empty gives an empty string, not the default. The lookup under
    // test elsewhere depends on telling neither apart from success by text alone.
    EXPECT_EQ(Read(L"General", L"Empty", L"d"), L"");
    EXPECT_EQ(Read(L"General", L"Twice", L"d"), L"one");
    // The second section of the same name is never searched, so the default comes back.
    EXPECT_EQ(Read(L"General", L"Later", L"d"), L"d");
    EXPECT_EQ(Read(L"General", L"Key", L"d"), L"d");
    EXPECT_EQ(Read(L"First", L"Key", L"d"), L"first section");
    // The last line has no line end at all and must still be read.
    EXPECT_EQ(Read(L"Last", L"Unix", L"d"), L"lf only");
    EXPECT_EQ(Read(L"Missing", L"Key", L"default  "), L"default");  // trailing blanks cut
    EXPECT_EQ(Read(L"Missing", L"Key", nullptr), L"");
}

TEST_F(IniStandInTest, TruncationAndNameLists) {
    WriteConfig("NET", "[A]\nlong=0123456789\nk2=v\n[B]\n");
    DWORD count = 0;
    // A size of 5 leaves room for four characters and the closing zero.
    EXPECT_EQ(Read(L"A", L"long", L"", 5, &count), L"0123");
    EXPECT_EQ(count, 4u);  // size - 1
    // The default is cut by the same rule as a value from the file.
    EXPECT_EQ(Read(L"A", L"none", L"defaultvalue", 4, &count), L"def");
    EXPECT_EQ(count, 3u);
    // Lists: every name ended by a zero, the count without the final zero.
    EXPECT_EQ(Read(nullptr, nullptr, L"", MAX_PATH, &count), std::wstring(L"A\0B\0", 4));
    EXPECT_EQ(Read(L"a", nullptr, L"", MAX_PATH, &count), std::wstring(L"long\0k2\0", 8));
    // A cut list ends in two zeros, so a size of 4 holds just two characters.
    EXPECT_EQ(Read(L"a", nullptr, L"", 4, &count), std::wstring(L"lo", 2));
    EXPECT_EQ(count, 2u);  // size - 2 when cut

    WCHAR untouched[2] = {L'#', L'#'};
    // With size 0 there is no room even for the closing zero, so the buffer must not be touched.
    EXPECT_EQ(GetPrivateProfileStringW(L"A", L"long", L"", untouched, 0, FilePath().c_str()), 0u);
    EXPECT_EQ(untouched[0], L'#');
}

TEST_F(IniStandInTest, MissingFileGivesTheDefault) {
    DWORD count = 0;
    // The fixture creates the folder but no file. The returned count is the length of the default,
    // 8, so the count alone doesn't reveal a missing file; the last error does.
    EXPECT_EQ(Read(L"General", L"CLSIDImageFilter", L"fallback", MAX_PATH, &count), L"fallback");
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(IniStandInTest, WriteThenReadBack) {
    WriteConfig("NET", "; kept\n[General]\nA=1\n\n[Other]\nB=2\n");
    const std::wstring file = FilePath();
    // The four writes cover replacing a value with names in another case, adding a key to an
    // existing section, adding a section, and deleting a key by a null value.
    ASSERT_TRUE(WritePrivateProfileStringW(L"general", L"a", L"changed", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"General", L"New", L"added", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Third", L"C", L"3", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Other", L"B", nullptr, file.c_str()));
    EXPECT_EQ(Read(L"General", L"A", L""), L"changed");
    EXPECT_EQ(Read(L"General", L"New", L""), L"added");
    EXPECT_EQ(Read(L"Third", L"C", L""), L"3");
    EXPECT_EQ(Read(L"Other", L"B", L"gone"), L"gone");
    // The path goes on below a regular file, so its folder can't exist and the write has to fail.
    EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"K", L"V",
                                            (std::wstring(file) + L"\\no\\such\\folder").c_str()));
}

TEST(WcscatStandInTest, AppendsWithinCapacityOnly) {
    struct Case {
        const wchar_t* start;
        const wchar_t* extra;
        size_t size;
        errno_t expected;
        const wchar_t* result;
    };
    // The size counts the closing zero: 3 + 3 + 1 = 7 fits. With 6 the call fails and leaves an
    // empty string, not the original text.
    const Case cases[] = {
        {L"abc", L"def", 7, 0, L"abcdef"},  // exactly fits with its zero
        {L"abc", L"def", 6, ERANGE, L""},   // one short: emptied
        {L"", L"", 1, 0, L""},
        {L"abc", L"", 4, 0, L"abc"},
    };
    for (const Case& c : cases) {
        wchar_t buffer[16] = {};
        std::wcscpy(buffer, c.start);
        EXPECT_EQ(wcscat_s(buffer, c.size, c.extra), c.expected) << c.size;
        EXPECT_STREQ(buffer, c.result);
    }
    wchar_t buffer[4] = {L'a', L'b', L'c', L'd'};  // not terminated within its capacity
    EXPECT_EQ(wcscat_s(buffer, 4, L"x"), EINVAL);
    EXPECT_EQ(buffer[0], L'\0');
    // The call before left an empty, terminated string in the buffer, so each of these three calls
    // has a single bad argument.
    EXPECT_EQ(wcscat_s(nullptr, 4, L"x"), EINVAL);
    EXPECT_EQ(wcscat_s(buffer, 0, L"x"), EINVAL);
    EXPECT_EQ(wcscat_s(buffer, 4, nullptr), EINVAL);
}

TEST(ModulePathStandInTest, MainProgramAndTruncation) {
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    // A result equal to the size means a cut path, so staying below it shows that the path is
    // complete.
    ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
    EXPECT_EQ(std::wcslen(path), length);
    EXPECT_NE(std::wstring(path).find(L"tamoscn_server_tests"), std::wstring::npos);

    // An address inside this program names the same file.
    static const char anchor = 0;
    WCHAR same[MAX_PATH] = {};
    EXPECT_EQ(
        GetModuleFileNameW(reinterpret_cast<HMODULE>(const_cast<char*>(&anchor)), same, MAX_PATH),
        length);
    EXPECT_STREQ(same, path);

    WCHAR small[5];
    // Four characters and the zero are stored, yet 5 is returned. A caller detects the cut by
    // comparing the result with the size it passed.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);  // cut: the size is returned
    EXPECT_EQ(small[4], L'\0');
    EXPECT_EQ(std::wstring(small), std::wstring(path, 4));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
