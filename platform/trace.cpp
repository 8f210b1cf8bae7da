// The trace lines (see trace.h), formatted once here for both builds and handed to the
// platform's OutputDebugStringW (on the host, the stand-in in platform/host/debug_output.cpp).
#include "platform/trace.h"

#include <atomic>
#include <cstdint>
#include <cwchar>

#ifndef _WIN32
#include "platform/host/debug_output.h"
#endif

namespace {

// Null means lines go to the platform's output. It is atomic because a trace call on one thread
// may read it while another thread replaces it.
std::atomic<TraceSink> g_testSink{nullptr};

}  // namespace

// The names of the codes a driver team meets most; any other is given in hex alone.
const wchar_t* HresultName(HRESULT hr) {
    // The cast goes through uint32_t first because unsigned long may be 64 bits wide: a negative
    // HRESULT cast directly would be sign-extended, 0x8007000D becoming 0xFFFFFFFF8007000D, and
    // match no case.
    switch (static_cast<unsigned long>(static_cast<uint32_t>(hr))) {
        case 0x80004001ul:
            return L"E_NOTIMPL";
        case 0x80004002ul:
            return L"E_NOINTERFACE";
        case 0x80004003ul:
            return L"E_POINTER";
        case 0x80004004ul:
            return L"E_ABORT";
        case 0x80004005ul:
            return L"E_FAIL";
        case 0x8000000Aul:
            return L"E_PENDING";
        case 0x8000FFFFul:
            return L"E_UNEXPECTED";
        case 0x80040110ul:
            return L"CLASS_E_NOAGGREGATION";
        case 0x80040111ul:
            return L"CLASS_E_CLASSNOTAVAILABLE";
        case 0x80070002ul:
            return L"ERROR_FILE_NOT_FOUND";
        case 0x80070003ul:
            return L"ERROR_PATH_NOT_FOUND";
        case 0x80070005ul:
            return L"E_ACCESSDENIED";
        case 0x80030005ul:
            return L"STG_E_ACCESSDENIED";
        case 0x80070070ul:
            return L"ERROR_DISK_FULL";
        case 0x8007000Eul:
            return L"E_OUTOFMEMORY";
        case 0x80070057ul:
            return L"E_INVALIDARG";
        case 0x8007000Dul:
            return L"ERROR_INVALID_DATA";
        case 0x800700AAul:
            return L"ERROR_BUSY";
        case 0x800707D0ul:
            return L"ERROR_INVALID_PIXEL_FORMAT";
        case 0x8007065Eul:
            return L"ERROR_UNSUPPORTED_TYPE";
        case 0x800700DFul:
            return L"ERROR_FILE_TOO_LARGE";
        case 0x80020005ul:
            return L"DISP_E_TYPEMISMATCH";
        case 0x80030070ul:
            return L"STG_E_MEDIUMFULL";
        default:
            return nullptr;
    }
}

namespace {

void Emit(const wchar_t* line) {
    // Loaded once, so the pointer tested is the pointer called even if the sink is set back to
    // null in between.
    if (TraceSink sink = g_testSink.load())
        sink(line);
    else
        OutputDebugStringW(line);
}

// "0x8007000D (ERROR_INVALID_DATA)", or the hex alone for a code without a name.
struct HresultText {
    explicit HresultText(HRESULT hr) {
        const wchar_t* name = HresultName(hr);
        // An unnamed code passes three empty strings, which leaves the hex alone. %ls is spelled
        // out because plain %s in a wide format means different things on different platforms.
        std::swprintf(text, sizeof text / sizeof text[0], L"0x%08lX%ls%ls%ls",
                      static_cast<unsigned long>(static_cast<uint32_t>(hr)), name ? L" (" : L"",
                      name ? name : L"", name ? L")" : L"");
    }
    // The longest text has 39 characters: 10 of hex, 3 of brackets and space, and the 26 of
    // ERROR_INVALID_PIXEL_FORMAT. Check the room here when adding a longer name.
    wchar_t text[64];
};

}  // namespace

const wchar_t* TraceStepName(TraceStep step) {
    // No default case, so a compiler that checks enum switches can point out a new step that has
    // no name here.
    switch (step) {
        case TraceStep::PropertyRead:
            return L"property read";
        case TraceStep::ApplicationStream:
            return L"application stream request";
        case TraceStep::BufferGrowth:
            return L"buffer growth";
        case TraceStep::Adjustment:
            return L"adjustment";
        case TraceStep::CopyToApplication:
            return L"copy into the application's stream";
        case TraceStep::PreviewSizeRule:
            return L"preview size rule";
        case TraceStep::CategoryRule:
            return L"item category rule";
        case TraceStep::ClassIdLookup:
            return L"class id lookup";
    }
    // Reached only by a value outside the enumerators; callers can therefore print the result
    // without a null check.
    return L"unknown step";
}

HRESULT TraceFailure(TraceStep step, HRESULT hr) {
    // Success codes other than S_OK pass silently too, such as WIA_STATUS_SKIP_ITEM (0x00210009).
    if (!FAILED(hr))
        return hr;
    wchar_t line[160];
    // The temporary HresultText lives until the end of this statement, so its text is valid during
    // the call but must not be kept in a pointer.
    std::swprintf(line, sizeof line / sizeof line[0], L"TAMOSCN_ImageFilter: %ls failed: %ls\n",
                  TraceStepName(step), HresultText(hr).text);
    Emit(line);
    return hr;
}

// Unlike TraceFailure, this does not test `hr`: a success code gets its line as well.
HRESULT TraceNotFiltered(const wchar_t* why, HRESULT hr) {
    wchar_t line[160];
    std::swprintf(line, sizeof line / sizeof line[0],
                  L"TAMOSCN_ImageFilter: item not filtered: %ls, answered %ls\n", why,
                  HresultText(hr).text);
    Emit(line);
    return hr;
}

void TraceImage(const wchar_t* mode, ULONG64 bytes) {
    wchar_t line[160];
    // The cast makes the argument the exact type %llu expects, whatever type ULONG64 is on the
    // build.
    std::swprintf(line, sizeof line / sizeof line[0],
                  L"TAMOSCN_ImageFilter: image %ls: %llu bytes\n", mode,
                  static_cast<unsigned long long>(bytes));
    Emit(line);
}

// How every line of an image handed on as it was given begins.
constexpr wchar_t kAsWritten[] = L"TAMOSCN_ImageFilter: image delivered as written, not adjusted";

void TraceUnadjusted(const wchar_t* reason, HRESULT cause, ULONG64 bytes) {
    wchar_t line[224];
    std::swprintf(line, sizeof line / sizeof line[0], L"%ls: %ls, %ls: %llu bytes\n", kAsWritten,
                  reason, HresultText(cause).text, static_cast<unsigned long long>(bytes));
    Emit(line);
}

void TraceUnbuffered(const wchar_t* reason, HRESULT cause) {
    wchar_t line[224];
    std::swprintf(line, sizeof line / sizeof line[0], L"%ls: %ls, %ls\n", kAsWritten, reason,
                  HresultText(cause).text);
    Emit(line);
}

// Joins reason and check into one string, "reason: check", and leaves the rest of the line to
// TraceUnadjusted.
void TraceRefused(const wchar_t* reason, const char* check, HRESULT cause, ULONG64 bytes) {
    // The check's words are ASCII: widened character by character, cut to the room there is.
    wchar_t why[160];
    size_t n = 0;
    for (const wchar_t* r = reason; *r && n + 1 < sizeof why / sizeof why[0]; ++r)
        why[n++] = *r;
    // Asks for room for the colon, the space, one character of the check and the terminator, so no
    // separator is left dangling; otherwise the check is dropped.
    if (check && n + 3 < sizeof why / sizeof why[0]) {
        why[n++] = L':';
        why[n++] = L' ';
        // Widening through unsigned char keeps a byte above 0x7F from turning negative where char
        // is signed.
        for (const char* c = check; *c && n + 1 < sizeof why / sizeof why[0]; ++c)
            why[n++] = static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    // Both loops stop with n at most 159, so the terminator stays inside the array.
    why[n] = L'\0';
    TraceUnadjusted(why, cause, bytes);
}

// Does not wait for a call already under way, so the old sink must stay callable until tracing
// threads have finished with it.
void SetTraceSinkForTests(TraceSink sink) {
    g_testSink.store(sink);
}
