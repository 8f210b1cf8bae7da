// The platform-free parts of the class id lookup: the variant a module path names, the
// variant's file suffix, the keys of the component kinds, and the fixed-position parse.
#include "server/class_id_text.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>
#include <string>

#include "tests/support/test_printers.h"
#include "tools/common/tool_text.h"

// Beside the enumeration's own namespace, where GoogleTest looks for it.
static void PrintTo(PackageVariant variant, std::ostream* out) {
    *out << (variant == PackageVariant::Usb ? "USB" : "network");
}

namespace {

// Puts a GUID together from its fields, with Data4 given byte by byte. The list may hold at most
// eight values, the size of Data4; a shorter one leaves the remaining bytes zero.
GUID MakeGuid(uint32_t d1, uint16_t d2, uint16_t d3, std::initializer_list<int> d4) {
    GUID id{};
    id.Data1 = d1;
    id.Data2 = d2;
    id.Data3 = d3;
    int i = 0;
    for (int b : d4)
        id.Data4[i++] = static_cast<uint8_t>(b);
    return id;
}

struct VariantCase {
    const char* name;
    const wchar_t* path;
    PackageVariant expected;
};

void PrintTo(const VariantCase& c, std::ostream* out) {
    *out << c.name << ": " << ::testing::PrintToString(c.path) << " is the "
         << ::testing::PrintToString(c.expected) << " package";
}

class VariantTest : public ::testing::TestWithParam<VariantCase> {};

// Checks the choice of package from a module path: an exact marker is needed to get the USB
// package, and when both markers occur the one further left wins.
TEST_P(VariantTest, LeftmostCaseSensitiveMarkerDecidesNetworkByDefault) {
    const VariantCase& c = GetParam();
    // The length is passed separately and leaves out the terminating null, so the function is told
    // where the path ends instead of finding it out.
    EXPECT_EQ(ChooseVariant(c.path, std::wcslen(c.path)), c.expected)
        << std::wstring(c.path).size();
}

// Two cases hold the same markers in opposite order, which shows that position decides and not a
// preference for one variant. A marker in other letter case or one letter short counts as no
// marker, and the answer falls back to the network package.
INSTANTIATE_TEST_SUITE_P(
    Paths, VariantTest,
    ::testing::Values(
        VariantCase{"UsbFolder", L"C:\\Windows\\System32\\TamoScn_USB\\TAMOSCN_ImageFilter.dll",
                    PackageVariant::Usb},
        VariantCase{"NetworkFolder", L"C:\\Drivers\\TamoScn_NET\\TAMOSCN_ImageFilter.dll",
                    PackageVariant::Network},
        VariantCase{"UsbBeforeNetwork", L"C:\\TamoScn_USB\\TamoScn_NET\\f.dll",
                    PackageVariant::Usb},
        VariantCase{"NetworkBeforeUsb", L"C:\\TamoScn_NET\\TamoScn_USB\\f.dll",
                    PackageVariant::Network},
        VariantCase{"LowerCaseMarker", L"C:\\tamoscn_usb\\f.dll", PackageVariant::Network},
        VariantCase{"UpperCaseMarker", L"C:\\TAMOSCN_USB\\f.dll", PackageVariant::Network},
        VariantCase{"NoMarker", L"C:\\Drivers\\f.dll", PackageVariant::Network},
        VariantCase{"EmptyPath", L"", PackageVariant::Network},
        VariantCase{"MarkerIsTheWholePath", L"TamoScn_USB", PackageVariant::Usb},
        VariantCase{"MarkerCutShortAtTheEnd", L"x\\TamoScn_US", PackageVariant::Network},
        VariantCase{"MarkersBackToBack", L"TamoScn_USBTamoScn_NET", PackageVariant::Usb}),
    test_printers::CaseName());

TEST(VariantTest, NeverReadsPastTheGivenLength) {
    // The marker lies beyond the length given: not seen.
    const wchar_t path[] = L"C:\\a\\TamoScn_USB";
    // Ten characters cover C:\a\TamoS, which is five of the marker's eleven letters, so the
    // default applies. The full sixteen give USB.
    EXPECT_EQ(ChooseVariant(path, 10), PackageVariant::Network);
    EXPECT_EQ(ChooseVariant(path, std::wcslen(path)), PackageVariant::Usb);
    // A null path is accepted together with length 0, since there is then nothing to read.
    EXPECT_EQ(ChooseVariant(nullptr, 0), PackageVariant::Network);
}

TEST(ConfigFileSuffixTest, FortyCharactersUnderTheVariantsFolder) {
    EXPECT_STREQ(ConfigFileSuffix(PackageVariant::Usb),
                 L"\\Tamo\\TamoScn_USB\\TAMOSCN_ConfigMain.ini");
    EXPECT_STREQ(ConfigFileSuffix(PackageVariant::Network),
                 L"\\Tamo\\TamoScn_NET\\TAMOSCN_ConfigMain.ini");
    // The folder parts and the file name add up to 5 + 12 + 23 = 40 characters, the same for both
    // variants because USB and NET are equally long. The constant has to follow any change of
    // these names, as the longest usable folder depends on it: 219 + 40 + 1 = 260.
    EXPECT_EQ(std::wcslen(ConfigFileSuffix(PackageVariant::Usb)), kConfigFileSuffixLength);
    EXPECT_EQ(std::wcslen(ConfigFileSuffix(PackageVariant::Network)), kConfigFileSuffixLength);
}

TEST(ClassIdKeyTest, KnownKindsOnly) {
    EXPECT_STREQ(ClassIdKeyForKind(1), L"CLSIDUSD");
    // Kinds 1 and 2 are answered with the same key, so they cannot be configured apart from each
    // other.
    EXPECT_STREQ(ClassIdKeyForKind(2), L"CLSIDUSD");
    EXPECT_STREQ(ClassIdKeyForKind(3), L"CLSIDImageFilter");
    EXPECT_STREQ(ClassIdKeyForKind(4), L"CLSIDErrorHandler");
    // An unknown kind gives null, which a caller has to test before using the key. The negative
    // values and the largest LONG catch a range check that looks at one end only, or that drops
    // the sign of -3.
    for (LONG kind : {0, 5, -1, -3, 0x7FFFFFFF})
        EXPECT_EQ(ClassIdKeyForKind(kind), nullptr) << kind;
}

struct ParseCase {
    const char* name;
    const wchar_t* text;
    GUID expected;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name << ": " << ::testing::PrintToString(c.text) << " reads as "
         << ::testing::PrintToString(c.expected);
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// Parsing has no failure result: whatever the text, a GUID comes back, so each case states the
// exact id expected, even for malformed input.
TEST_P(ParseTest, FixedPositionGroups) {
    const ParseCase& c = GetParam();
    // Both ids are compared as text, so a mismatch prints two readable ids.
    EXPECT_EQ(tools_common::GuidText(ParseClassIdText(c.text)), tools_common::GuidText(c.expected))
        << c.name;
}

// The fourth group of the text, C9D0, gives the first two bytes of Data4 and the last group the
// other six, in the order written.
const GUID kExample =
    MakeGuid(0xA1B2C3D4, 0xE5F6, 0xA7B8, {0xC9, 0xD0, 0xE1, 0xF2, 0xA3, 0xB4, 0xC5, 0xD6});

// Offsets count from 0: 0-3 and 4-7 give the halves of Data1, 9-12 Data2, 14-17 Data3, 19-22 the
// first two bytes of Data4 and 24-35 the other six. With braces, 9-12 hold "-E5F", and 0x10000 -
// 0xE5F = 0xF1A1. Without hyphens they hold "5F6A", and the text ends at 32 characters, so the
// last two bytes are 0. In "A1G2" the digits stop at G, which leaves 0x00A1 as the upper half of
// Data1.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTest,
    ::testing::Values(
        ParseCase{"upper case", L"A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6", kExample},
        ParseCase{"lower case", L"a1b2c3d4-e5f6-a7b8-c9d0-e1f2a3b4c5d6", kExample},
        ParseCase{"longer than 36: the rest ignored",
                  L"A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6FFFF-trailing", kExample},
        ParseCase{"separators are not looked at", L"A1B2C3D4xE5F6yA7B8zC9D0_E1F2A3B4C5D6",
                  kExample},
        // The first group then starts with the brace and reads as 0; every other group
        // moves one place to the right, and those now starting with a hyphen read negative.
        ParseCase{
            "braces", L"{A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6}",
            MakeGuid(0x00002C3D, 0xF1A1, 0xF585, {0xF4, 0x9D, 0xF2, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D})},
        ParseCase{"only the first 8 characters", L"A1B2C3D4",
                  MakeGuid(0xA1B2C3D4, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0})},
        ParseCase{"text ends inside a group", L"A1B2C3D4-E5",
                  MakeGuid(0xA1B2C3D4, 0xE5, 0, {0, 0, 0, 0, 0, 0, 0, 0})},
        ParseCase{
            "no hyphens", L"A1B2C3D4E5F6A7B8C9D0E1F2A3B4C5D6",
            MakeGuid(0xA1B2C3D4, 0x5F6A, 0xB8C9, {0x0E, 0x1F, 0xA3, 0xB4, 0xC5, 0xD6, 0x00, 0x00})},
        // wcstol per group: blanks skipped, a sign accepted (its value cut to the group's
        // width), a 0x prefix skipped, digits up to the first other character.
        ParseCase{
            "blanks, signs and prefixes inside groups", L" 1B2-001- +12-  -1- 5-1-+A0xx1  7 FF",
            MakeGuid(0x01B2FFFF, 0x0012, 0xFFFF, {0x05, 0xFF, 0x0A, 0x00, 0x00, 0x00, 0x07, 0xFF})},
        ParseCase{
            "sign and prefix", L"+FFF0x1F-0x12-+7B8-C9D0-E1F2A3B4C5-1",
            MakeGuid(0x0FFF001F, 0x0012, 0x07B8, {0xC9, 0xD0, 0xE1, 0xF2, 0xA3, 0xB4, 0xC5, 0xFF})},
        ParseCase{
            "digits stop at another character", L"A1G2C3D4-E5F6-ZZZZ-C9D0-E1F2A3B4C5D6",
            MakeGuid(0x00A1C3D4, 0xE5F6, 0x0000, {0xC9, 0xD0, 0xE1, 0xF2, 0xA3, 0xB4, 0xC5, 0xD6})},
        ParseCase{"all zeros", L"00000000-0000-0000-0000-000000000000",
                  MakeGuid(0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0})},
        ParseCase{
            "all ones", L"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
            MakeGuid(0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        ParseCase{"empty", L"", MakeGuid(0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0})}),
    test_printers::CaseName());

}  // namespace
