// The tests' own printers: what a failing test shows for an HRESULT, a GDI+ status, a GUID
// and a case's name.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/com_api.h"
#include "platform/wia_api.h"
#include "tests/support/test_printers.h"

namespace {

// Checks the text that the test support code produces when something fails. HResultText is
// compared directly over a table of codes, and the assertion macros are made to fail on purpose
// inside EXPECT_NONFATAL_FAILURE, which passes when exactly one failure occurs and its message
// contains the given text. Printers for GDI+ statuses, GUIDs and rectangles are reached through
// PrintToString, the route GoogleTest itself takes. The last tests cover the names given to
// parameterized cases.
struct HResultTextCase {
    const char* name;
    HRESULT value;
    const char* text;
};

// GoogleTest finds this by argument type and shows its output as the case's parameter, in place of
// the raw bytes of the struct.
void PrintTo(const HResultTextCase& c, std::ostream* out) {
    *out << c.name << ": " << c.text;
}

class HResultTextTest : public ::testing::TestWithParam<HResultTextCase> {};

TEST_P(HResultTextTest, IsHexAndTheSymbolicNameWhereKnown) {
    EXPECT_EQ(test_printers::HResultText(GetParam().value), GetParam().text);
}

// 0x80072345 has the failure bit and facility 7, Win32, so its low half 0x2345 is shown in decimal
// as 9029. 0x8BADF00D has another facility and stays plain hex. E_INVALIDARG is also of facility
// 7, but its own name comes first.
INSTANTIATE_TEST_SUITE_P(
    Values, HResultTextTest,
    ::testing::Values(
        HResultTextCase{"Success", S_OK, "0x00000000 S_OK"},
        HResultTextCase{"SuccessFalse", S_FALSE, "0x00000001 S_FALSE"},
        HResultTextCase{"SkipItemIsASuccessCode", WIA_STATUS_SKIP_ITEM,
                        "0x00210009 WIA_STATUS_SKIP_ITEM"},
        HResultTextCase{"UnknownSuccess", static_cast<HRESULT>(0x00000002), "0x00000002"},
        HResultTextCase{"InvalidArgument", E_INVALIDARG, "0x80070057 E_INVALIDARG"},
        HResultTextCase{"OutOfMemory", E_OUTOFMEMORY, "0x8007000E E_OUTOFMEMORY"},
        HResultTextCase{"Unexpected", E_UNEXPECTED, "0x8000FFFF E_UNEXPECTED"},
        HResultTextCase{"NoClass", CLASS_E_CLASSNOTAVAILABLE,
                        "0x80040111 CLASS_E_CLASSNOTAVAILABLE"},
        HResultTextCase{"MediumFull", STG_E_MEDIUMFULL, "0x80030070 STG_E_MEDIUMFULL"},
        HResultTextCase{"InvalidData", HRESULT_FROM_WIN32(ERROR_INVALID_DATA),
                        "0x8007000D HRESULT_FROM_WIN32(ERROR_INVALID_DATA)"},
        // A Win32 error without a name here still says where it came from.
        HResultTextCase{"UnnamedWin32Error", static_cast<HRESULT>(0x80072345),
                        "0x80072345 HRESULT_FROM_WIN32(9029)"},
        HResultTextCase{"UnknownFailure", static_cast<HRESULT>(0x8BADF00D), "0x8BADF00D"}),
    test_printers::CaseName());

TEST(HResultAssertions, PrintTheValuesInHexWithTheirNames) {
    const HRESULT hr = E_INVALIDARG;
    // The message quotes the source text of the arguments, so renaming the variable `hr` or
    // writing 0 for S_OK changes what has to be expected here.
    EXPECT_NONFATAL_FAILURE(EXPECT_HR_EQ(hr, S_OK),
                            "hr\n    Which is: 0x80070057 E_INVALIDARG\n  S_OK");
    EXPECT_NONFATAL_FAILURE(EXPECT_HR_NE(hr, E_INVALIDARG), "both are 0x80070057 E_INVALIDARG");
    EXPECT_NONFATAL_FAILURE(EXPECT_HR_SUCCEEDED(hr), "Actual: 0x80070057 E_INVALIDARG");
    // S_FALSE is a success code although it is not S_OK, so the claim that it failed must itself
    // fail.
    EXPECT_NONFATAL_FAILURE(EXPECT_HR_FAILED(S_FALSE), "Actual: 0x00000001 S_FALSE");
    // These two must pass without a report; 0x00210009 counts as success because its top bit is
    // clear.
    EXPECT_HR_EQ(hr, E_INVALIDARG);
    EXPECT_HR_SUCCEEDED(WIA_STATUS_SKIP_ITEM);
}

TEST(BytesAssertion, SaysWhereTheBytesPart) {
    const std::vector<uint8_t> written = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<uint8_t> expected = written;
    // Index 6 holds 7, hence 0x07 vs 0xEE. The excerpt starts four bytes earlier, at 6 - 4 = 2,
    // and stops at the end of the data, three bytes after the difference.
    expected[6] = 0xEE;
    EXPECT_NONFATAL_FAILURE(EXPECT_BYTES_EQ(written, expected),
                            "they first differ at byte 6: 0x07 vs 0xEE\n"
                            "  from byte 2: 03 04 05 06[07] 08 09 0A\n"
                            "            vs 03 04 05 06[EE] 08 09 0A");
    // A pure prefix has no differing byte, so the report names the common length instead.
    const std::vector<uint8_t> shorter(written.begin(), written.begin() + 4);
    EXPECT_NONFATAL_FAILURE(EXPECT_BYTES_EQ(shorter, written),
                            "the first 4 bytes agree; the shorter one ends there");
    EXPECT_BYTES_EQ(written, written);
}

TEST(StatusPrinter, NamesTheStatusAndKeepsTheValue) {
    EXPECT_EQ(::testing::PrintToString(Gdiplus::InvalidParameter), "InvalidParameter (2)");
    EXPECT_EQ(::testing::PrintToString(Gdiplus::Ok), "Ok (0)");
    // A value outside the enumeration has no name and must still print its number.
    EXPECT_EQ(::testing::PrintToString(static_cast<Gdiplus::Status>(99)), "Status 99");
}

TEST(GuidPrinter, PrintsTheNameOrTheRegistryForm) {
    const GUID guid = {
        0xA1B2C3D4, 0xE5F6, 0xA7B8, {0xC9, 0xD0, 0xE1, 0xF2, 0xA3, 0xB4, 0xC5, 0xD6}};
    // The last field is split in the registry form: its first two bytes make the group C9D0, the
    // other six the final group.
    EXPECT_EQ(::testing::PrintToString(guid), "{A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6}");
    // The value stays in view beside the name, in case the declared value is what is wrong.
    EXPECT_EQ(::testing::PrintToString(IID_IClassFactory),
              "{00000001-0000-0000-C000-000000000046} IID_IClassFactory");
    EXPECT_EQ(test_printers::GuidName(IID_IWiaImageFilter), "IID_IWiaImageFilter");
    EXPECT_EQ(test_printers::GuidName(guid), "");
}

struct Part {
    const char* name;
};

TEST(TestNames, OfACombinationJoinTheParts) {
    // Built by hand as GoogleTest would pass it to the name generator. The parts are joined with
    // an underscore, and the blank inside "contrast up" becomes one as well.
    const std::tuple<Part, Part> param{Part{"Bits24"}, Part{"contrast up"}};
    EXPECT_EQ(test_printers::CaseName()(::testing::TestParamInfo<std::tuple<Part, Part>>(param, 0)),
              "Bits24_contrast_up");
}

TEST(RectPrinter, NamesEachEdge) {
    // The four values have distinct numbers, so swapped edges would show; a bottom above the top
    // is printed as it is, not corrected.
    EXPECT_EQ(::testing::PrintToString(RECT{3, 2, 16, -7}), "{left 3, top 2, right 16, bottom -7}");
}

TEST(TestNames, KeepOnlyWhatGoogleTestAcceptsInAName) {
    EXPECT_EQ(test_printers::TestName("upper case", 0), "upper_case");
    // A run of unusable characters such as "} - " gives one underscore, and runs at either end
    // give none.
    EXPECT_EQ(test_printers::TestName("  braces {x} - dashes ", 0), "braces_x_dashes");
    EXPECT_EQ(test_printers::TestName("Rgb565_16bit", 0), "Rgb565_16bit");
    EXPECT_EQ(test_printers::TestName(L"TamoScn_USB\\TamoScn_NET", 0), "TamoScn_USB_TamoScn_NET");
    EXPECT_EQ(test_printers::TestName("", 3), "case3");
    // The cast gives the null a character type, since TestName takes narrow and wide text alike. A
    // null name falls back to "case" and the index.
    EXPECT_EQ(test_printers::TestName(static_cast<const char*>(nullptr), 4), "case4");
}

}  // namespace
