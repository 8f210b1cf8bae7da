// OutputDebugStringW on the host (see debug_output.h).
#include "platform/host/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool TraceWanted() {
    const char* setting = std::getenv("TAMOSCN_HOST_TRACE");
    return setting && *setting && std::string(setting) != "0";
}

}  // namespace

extern "C" void OutputDebugStringW(LPCWSTR text) {
    if (!text || !TraceWanted())
        return;
    // Narrow text in one write, so that lines from several threads do not interleave; the
    // lines are ASCII, anything else shows as '?'.
    std::string line;
    for (const wchar_t* c = text; *c; ++c)
        line.push_back(*c >= 0x20 && *c < 0x7F ? static_cast<char>(*c)
                                               : (*c == L'\n' ? '\n' : '?'));
    std::fputs(line.c_str(), stderr);
}
