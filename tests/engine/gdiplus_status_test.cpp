// GdiplusStatusToHresult: every Status value, the thread's last error behind Win32Error, and
// values outside the enumeration.
#include <gtest/gtest.h>

#include "engine/gdiplus_status.h"

namespace {

struct StatusCase {
    int status;
    HRESULT expected;
};

class StatusMapping : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusMapping, GivesThePublishedHresult) {
    const StatusCase c = GetParam();
    SetLastError(0);
    EXPECT_EQ(GdiplusStatusToHresult(static_cast<Gdiplus::Status>(c.status)), c.expected)
        << "Status " << c.status;
}

INSTANTIATE_TEST_SUITE_P(
    EveryValue, StatusMapping,
    ::testing::Values(StatusCase{0, S_OK}, StatusCase{1, E_FAIL}, StatusCase{2, E_INVALIDARG},
                      StatusCase{3, E_OUTOFMEMORY}, StatusCase{4, E_PENDING},
                      StatusCase{5, static_cast<HRESULT>(0x8007007A)}, StatusCase{6, E_NOTIMPL},
                      StatusCase{8, E_FAIL}, StatusCase{9, E_ABORT},
                      StatusCase{10, static_cast<HRESULT>(0x80070002)}, StatusCase{11, E_FAIL},
                      StatusCase{12, E_ACCESSDENIED},
                      StatusCase{13, static_cast<HRESULT>(0x800707D0)}, StatusCase{14, E_FAIL},
                      StatusCase{15, E_FAIL}, StatusCase{16, E_FAIL}, StatusCase{17, E_FAIL},
                      StatusCase{18, E_FAIL}, StatusCase{19, E_FAIL}, StatusCase{20, E_FAIL},
                      StatusCase{21, E_FAIL},
                      // Outside the enumeration, negative ones included (the test is unsigned).
                      StatusCase{22, E_FAIL}, StatusCase{1000, E_FAIL}, StatusCase{-1, E_FAIL},
                      StatusCase{-7, E_FAIL}));

struct LastErrorCase {
    DWORD lastError;
    HRESULT expected;
};

class Win32ErrorMapping : public ::testing::TestWithParam<LastErrorCase> {};

TEST_P(Win32ErrorMapping, CarriesTheThreadsLastError) {
    const LastErrorCase c = GetParam();
    SetLastError(c.lastError);
    EXPECT_EQ(GdiplusStatusToHresult(Gdiplus::Win32Error), c.expected)
        << "last error " << c.lastError;
    SetLastError(0);
}

INSTANTIATE_TEST_SUITE_P(
    LastErrors, Win32ErrorMapping,
    ::testing::Values(
        // A failed call never reads as success, whatever the last error says.
        LastErrorCase{0, E_FAIL}, LastErrorCase{5, static_cast<HRESULT>(0x80070005)},
        LastErrorCase{8, static_cast<HRESULT>(0x80070008)},
        // Only the low 16 bits of the code are kept.
        LastErrorCase{0x00012345, static_cast<HRESULT>(0x80072345)},
        // A code that already reads as an HRESULT failure is returned unchanged.
        LastErrorCase{0x80004005u, static_cast<HRESULT>(0x80004005)}));

}  // namespace
