// What a failing test prints: its case's name, and its values in words.
//
// - Parameterised tests are named from their case record's `name` field:
//     INSTANTIATE_TEST_SUITE_P(Cases, Region, ::testing::ValuesIn(RegionCases()),
//                              test_printers::CaseName());
//   Each record also gets a PrintTo beside it, so that a failure shows its fields in words.
// - HRESULTs are a plain 32-bit integer type, so EXPECT_EQ would print them as decimals. Compare
//   them with EXPECT_HR_EQ / ASSERT_HR_EQ (and _NE, SUCCEEDED, FAILED), which print
//   "0x80070057 E_INVALIDARG". Both sides must have the HRESULT type: a ULONG count does not
//   compile, and in the Windows build, where HRESULT is a long of its own, neither does an
//   int or a BOOL.
// - Byte vectors (files, stream contents) compare with EXPECT_BYTES_EQ, which says where the
//   two first differ rather than printing their first 32 elements.
// - GDI+ statuses ("InvalidParameter (2)"), GUIDs ("{...} IID_IClassFactory") and RECTs print in
//   words through the PrintTo overloads below, in plain EXPECT_EQ too.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/com_api.h"
#include "platform/gdiplus_api.h"

namespace test_printers {

// The symbolic name of a value ("E_INVALIDARG", "HRESULT_FROM_WIN32(ERROR_INVALID_DATA)"), or
// an empty string for a value this table does not know.
std::string HResultName(HRESULT hr);
// "0x80070057 E_INVALIDARG"; only the hex for a value without a name.
std::string HResultText(HRESULT hr);

// "IID_IClassFactory" for the ids the platform headers declare; empty for any other.
std::string GuidName(const GUID& guid);

// "InvalidParameter (2)"; "Status 99" for a value the enumeration does not have.
std::string StatusText(Gdiplus::Status status);

// Text made into a parameterised test's name: runs of anything but [A-Za-z0-9_] become one
// '_' ("upper case" -> "upper_case"); empty text becomes "case<index>".
std::string TestName(const std::string& text, size_t index);
std::string TestName(const wchar_t* text, size_t index);
inline std::string TestName(const char* text, size_t index) {
    return TestName(std::string(text ? text : ""), index);
}

// The name generator for a parameter record with a `name` field (narrow or wide text). For
// ::testing::Combine of such records, the names joined by '_' ("Bits24_ContrastUp").
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return TestName(info.param.name, info.index);
    }
    template <class... Cases>
    std::string operator()(const ::testing::TestParamInfo<std::tuple<Cases...>>& info) const {
        std::string joined;
        std::apply(
            [&](const Cases&... c) {
                ((joined += (joined.empty() ? "" : "_") + TestName(c.name, info.index)), ...);
            },
            info.param);
        return joined;
    }
};

// The assertions' formatters; use the macros below.

::testing::AssertionResult HResultsEqualText(const char* a_text, const char* b_text, HRESULT a,
                                             HRESULT b);
::testing::AssertionResult HResultsDifferText(const char* a_text, const char* b_text, HRESULT a,
                                              HRESULT b);
::testing::AssertionResult HResultSucceededText(const char* text, HRESULT hr);
// For EXPECT_BYTES_EQ: the sizes, the first offset where the two differ and the bytes around
// it in hex, instead of GoogleTest's dump of each vector's first 32 elements.
::testing::AssertionResult BytesEqual(const char* a_text, const char* b_text,
                                      const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
::testing::AssertionResult HResultFailedText(const char* text, HRESULT hr);

template <class T>
constexpr bool kIsHResult = std::is_same<typename std::decay<T>::type, HRESULT>::value;

template <class A, class B>
::testing::AssertionResult HResultsEqual(const char* a_text, const char* b_text, const A& a,
                                         const B& b) {
    static_assert(kIsHResult<A> && kIsHResult<B>, "EXPECT_HR_EQ compares two HRESULTs");
    return HResultsEqualText(a_text, b_text, a, b);
}
template <class A, class B>
::testing::AssertionResult HResultsDiffer(const char* a_text, const char* b_text, const A& a,
                                          const B& b) {
    static_assert(kIsHResult<A> && kIsHResult<B>, "EXPECT_HR_NE compares two HRESULTs");
    return HResultsDifferText(a_text, b_text, a, b);
}
template <class T>
::testing::AssertionResult HResultSucceeded(const char* text, const T& hr) {
    static_assert(kIsHResult<T>, "EXPECT_HR_SUCCEEDED takes an HRESULT");
    return HResultSucceededText(text, hr);
}
template <class T>
::testing::AssertionResult HResultFailed(const char* text, const T& hr) {
    static_assert(kIsHResult<T>, "EXPECT_HR_FAILED takes an HRESULT");
    return HResultFailedText(text, hr);
}

}  // namespace test_printers

// EXPECT_EQ and EXPECT_NE for HRESULTs, and EXPECT_TRUE(SUCCEEDED(hr)) that prints the hr.
// They show the expressions as written ("S_OK", not the macro's expansion) and take a
// streamed message like every assertion: ASSERT_HR_EQ(hr, S_OK) << "while ...".
#define EXPECT_HR_EQ(a, b) \
    GTEST_ASSERT_(::test_printers::HResultsEqual(#a, #b, a, b), GTEST_NONFATAL_FAILURE_)
#define ASSERT_HR_EQ(a, b) \
    GTEST_ASSERT_(::test_printers::HResultsEqual(#a, #b, a, b), GTEST_FATAL_FAILURE_)
#define EXPECT_HR_NE(a, b) \
    GTEST_ASSERT_(::test_printers::HResultsDiffer(#a, #b, a, b), GTEST_NONFATAL_FAILURE_)
#define ASSERT_HR_NE(a, b) \
    GTEST_ASSERT_(::test_printers::HResultsDiffer(#a, #b, a, b), GTEST_FATAL_FAILURE_)
#define EXPECT_HR_SUCCEEDED(hr) \
    GTEST_ASSERT_(::test_printers::HResultSucceeded(#hr, hr), GTEST_NONFATAL_FAILURE_)
#define ASSERT_HR_SUCCEEDED(hr) \
    GTEST_ASSERT_(::test_printers::HResultSucceeded(#hr, hr), GTEST_FATAL_FAILURE_)
#define EXPECT_HR_FAILED(hr) \
    GTEST_ASSERT_(::test_printers::HResultFailed(#hr, hr), GTEST_NONFATAL_FAILURE_)
#define ASSERT_HR_FAILED(hr) \
    GTEST_ASSERT_(::test_printers::HResultFailed(#hr, hr), GTEST_FATAL_FAILURE_)

// EXPECT_EQ for files and other byte vectors: says where they part.
#define EXPECT_BYTES_EQ(a, b) EXPECT_PRED_FORMAT2(::test_printers::BytesEqual, a, b)
#define ASSERT_BYTES_EQ(a, b) ASSERT_PRED_FORMAT2(::test_printers::BytesEqual, a, b)

namespace Gdiplus {
// Found by argument-dependent lookup wherever gtest prints a Status.
void PrintTo(Status status, std::ostream* out);
}  // namespace Gdiplus

// Class and interface ids print as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, followed by their
// name where the platform declares one ("{00000001-...-000000000046} IID_IClassFactory").
void PrintTo(const GUID& guid, std::ostream* out);

// Rectangles print as {left 3, top 2, right 16, bottom 7}.
void PrintTo(const RECT& rect, std::ostream* out);
