#include "tools/tamoscn-scan/failure.h"

#include <cstdio>

#include "platform/trace.h"
#include "tools/common/tool_text.h"

int Fail(const std::string& message) {
    std::fflush(stdout);  // what was said before the failure comes first
    std::fprintf(stderr, "tamoscn-scan: %s\n", message.c_str());
    return 1;
}

std::string Code(HRESULT hr) {
    std::string text = tools_common::Hex(hr);
    if (const wchar_t* name = HresultName(hr)) {
        text += " (";
        for (; *name; ++name)
            text.push_back(static_cast<char>(*name));  // the names are ASCII
        text += ")";
    }
    return text;
}
