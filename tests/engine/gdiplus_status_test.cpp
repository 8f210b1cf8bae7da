// GdiplusStatusToHresult: every Status value, the thread's last error behind Win32Error, and
// values outside the enumeration.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/gdiplus_holders.h"
#include "tests/support/test_printers.h"

namespace {

struct StatusCase {
    const char* name;
    int status;
    HRESULT expected;
};

void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name << ": " << ::testing::PrintToString(static_cast<Gdiplus::Status>(c.status))
         << " gives " << test_printers::HResultText(c.expected);
}

class StatusMapping : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusMapping, GivesThePublishedHresult) {
    const StatusCase c = GetParam();
    SetLastError(0);
    EXPECT_HR_EQ(GdiplusStatusToHresult(static_cast<Gdiplus::Status>(c.status)), c.expected)
        << "Status " << c.status;
}

INSTANTIATE_TEST_SUITE_P(
    EveryValue, StatusMapping,
    ::testing::Values(
        StatusCase{"Ok", 0, S_OK}, StatusCase{"GenericError", 1, E_FAIL},
        StatusCase{"InvalidParameter", 2, E_INVALIDARG},
        StatusCase{"OutOfMemory", 3, E_OUTOFMEMORY}, StatusCase{"ObjectBusy", 4, E_PENDING},
        StatusCase{"InsufficientBuffer", 5, static_cast<HRESULT>(0x8007007A)},
        StatusCase{"NotImplemented", 6, E_NOTIMPL}, StatusCase{"WrongState", 8, E_FAIL},
        StatusCase{"Aborted", 9, E_ABORT},
        StatusCase{"FileNotFound", 10, static_cast<HRESULT>(0x80070002)},
        StatusCase{"ValueOverflow", 11, E_FAIL}, StatusCase{"AccessDenied", 12, E_ACCESSDENIED},
        StatusCase{"UnknownImageFormat", 13, E_FAIL}, StatusCase{"FontFamilyNotFound", 14, E_FAIL},
        StatusCase{"FontStyleNotFound", 15, E_FAIL}, StatusCase{"NotTrueTypeFont", 16, E_FAIL},
        StatusCase{"UnsupportedGdiplusVersion", 17, E_FAIL},
        StatusCase{"GdiplusNotInitialized", 18, E_FAIL}, StatusCase{"PropertyNotFound", 19, E_FAIL},
        StatusCase{"PropertyNotSupported", 20, E_FAIL}, StatusCase{"ProfileNotFound", 21, E_FAIL},
        // Outside the enumeration, negative ones included (the test is unsigned).
        StatusCase{"Value22", 22, E_FAIL}, StatusCase{"Value1000", 1000, E_FAIL},
        StatusCase{"MinusOne", -1, E_FAIL}, StatusCase{"MinusSeven", -7, E_FAIL}),
    test_printers::CaseName());

struct LastErrorCase {
    const char* name;
    DWORD lastError;
    HRESULT expected;
};

void PrintTo(const LastErrorCase& c, std::ostream* out) {
    *out << c.name << ": Win32Error with last error " << c.lastError << " gives "
         << test_printers::HResultText(c.expected);
}

class Win32ErrorMapping : public ::testing::TestWithParam<LastErrorCase> {};

TEST_P(Win32ErrorMapping, CarriesTheThreadsLastError) {
    const LastErrorCase c = GetParam();
    SetLastError(c.lastError);
    EXPECT_HR_EQ(GdiplusStatusToHresult(Gdiplus::Win32Error), c.expected)
        << "last error " << c.lastError;
    SetLastError(0);
}

INSTANTIATE_TEST_SUITE_P(
    LastErrors, Win32ErrorMapping,
    ::testing::Values(
        // A failed call never reads as success, whatever the last error says.
        LastErrorCase{"NoLastError", 0, E_FAIL},
        LastErrorCase{"AccessDenied", 5, static_cast<HRESULT>(0x80070005)},
        LastErrorCase{"NotEnoughMemory", 8, static_cast<HRESULT>(0x80070008)},
        // Only the low 16 bits of the code are kept.
        LastErrorCase{"HighBitsDropped", 0x00012345, static_cast<HRESULT>(0x80072345)},
        // A code that already reads as an HRESULT failure is returned unchanged.
        LastErrorCase{"AlreadyAnHresult", 0x80004005u, static_cast<HRESULT>(0x80004005)}),
    test_printers::CaseName());

}  // namespace
