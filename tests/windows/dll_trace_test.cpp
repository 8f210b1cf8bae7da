// The real module's trace lines, as a debugger would see them: OutputDebugStringW raises the
// debug-print exception, which a vectored handler of the test catches on its first chance
// and lets go on. A failing transfer gives exactly one line naming the step where it failed;
// an image that goes through gives one line with its mode and size, and one handed on
// unadjusted a line saying why.
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/bitmap_builder.h"
#include "tests/support/test_printers.h"
#include "tests/windows/dll_fixture.h"

using namespace dll_tests;
using test_bitmaps::BitmapBuilder;

namespace {

// Debug-print exceptions: the ANSI one (Wine, and older Windows) and the wide one that
// newer Windows raises first; whichever comes, its text is kept once.
constexpr DWORD kPrintAnsi = 0x40010006;
constexpr DWORD kPrintWide = 0x4001000A;

std::mutex g_linesLock;
std::vector<std::string> g_ansiLines;
std::vector<std::string> g_wideLines;

LONG CALLBACK CatchDebugPrint(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->NumberParameters < 2 ||
        (record->ExceptionCode != kPrintAnsi && record->ExceptionCode != kPrintWide))
        return EXCEPTION_CONTINUE_SEARCH;
    std::string text;
    const size_t length = static_cast<size_t>(record->ExceptionInformation[0]);
    if (record->ExceptionCode == kPrintAnsi) {
        const char* chars = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
        text.assign(chars, chars + (length ? length - 1 : 0));
    } else {
        const wchar_t* chars = reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]);
        for (size_t i = 0; i + 1 < length; ++i)
            text.push_back(chars[i] < 0x80 ? static_cast<char>(chars[i]) : '?');
    }
    if (text.rfind("TAMOSCN_ImageFilter:", 0) == 0) {
        std::lock_guard<std::mutex> hold(g_linesLock);
        (record->ExceptionCode == kPrintAnsi ? g_ansiLines : g_wideLines).push_back(text);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

enum class Arrange { Nothing, ApplicationRefuses, ItemNotFound };

struct TraceCase {
    const char* name;
    LONG brightness;
    Arrange arrange;
    int bits;              // 7 makes the file malformed: no such depth
    const char* expected;  // the start of the one line after the module's name
};

void PrintTo(const TraceCase& c, std::ostream* out) {
    *out << c.name << ": expects \"" << c.expected << "\"";
}

class DllTraceTest : public DllAcquisitionTest, public ::testing::WithParamInterface<TraceCase> {
  protected:
    void SetUp() override {
        DllAcquisitionTest::SetUp();
        handler_ = AddVectoredExceptionHandler(1, &CatchDebugPrint);
        ASSERT_TRUE(handler_);
        std::lock_guard<std::mutex> hold(g_linesLock);
        g_ansiLines.clear();
        g_wideLines.clear();
    }
    void TearDown() override {
        if (handler_)
            RemoveVectoredExceptionHandler(handler_);
        DllAcquisitionTest::TearDown();
    }
    static std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> hold(g_linesLock);
        return g_wideLines.empty() ? g_ansiLines : g_wideLines;
    }

    void* handler_ = nullptr;
};

TEST_P(DllTraceTest, OneLineNamesTheStep) {
    const TraceCase& c = GetParam();
    if (c.arrange == Arrange::ApplicationRefuses)
        app_->AnswerGetNextStream(E_ACCESSDENIED, false);
    if (c.arrange == Arrange::ItemNotFound)
        item_->FailFind(E_ACCESSDENIED);
    std::vector<uint8_t> file = BitmapBuilder(6, 4, c.bits == 7 ? 8 : c.bits).Build();
    if (c.bits == 7)
        file[28] = 7;  // biBitCount
    Transfer(c.brightness, 0, file);

    const std::vector<std::string> lines = Lines();
    std::string all;
    for (const std::string& line : lines)
        all += "  " + line;
    ASSERT_EQ(lines.size(), 1u) << "trace lines:\n" << all;
    const std::string expected = std::string("TAMOSCN_ImageFilter: ") + c.expected;
    EXPECT_EQ(lines[0].rfind(expected, 0), 0u) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, DllTraceTest,
    ::testing::Values(
        TraceCase{"application_stream_refused", 100, Arrange::ApplicationRefuses, 8,
                  "application stream request failed: 0x80070005 (E_ACCESSDENIED)"},
        TraceCase{"transferred_item_not_found", 100, Arrange::ItemNotFound, 8,
                  "property read failed: 0x80070005 (E_ACCESSDENIED)"},
        TraceCase{
            "malformed_bitmap", 100, Arrange::Nothing, 7,
            "image delivered as written, not adjusted: the engine refuses the page: a "
            "bit count or compression not adjusted, 0x800707D0 (ERROR_INVALID_PIXEL_FORMAT): "},
        TraceCase{"adjusted_image", 100, Arrange::Nothing, 8, "image adjusted: "},
        TraceCase{"passed_through", 0, Arrange::Nothing, 24, "image passed through: "}),
    test_printers::CaseName());

}  // namespace
