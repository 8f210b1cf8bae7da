/*
 * Keeps caught trace lines in one list that lives until exit.
 */
#include "tests/support/caught_trace.h"

std::vector<std::wstring>& CaughtTraceLines() {
    static std::vector<std::wstring> lines;
    return lines;
}

void CatchTraceLine(const wchar_t* line) {
    CaughtTraceLines().push_back(line);
}
