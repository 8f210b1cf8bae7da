// The trace lines a test catches through the trace seam (SetTraceSinkForTests), kept in
// memory so that the test can check what was traced:
//
//     CaughtTraceLines().clear();
//     SetTraceSinkForTests(&CatchTraceLine);
//     ...
//     SetTraceSinkForTests(nullptr);
#pragma once

#include <string>
#include <vector>

// The lines caught since the test last cleared them, oldest first.
std::vector<std::wstring>& CaughtTraceLines();

// A trace sink that appends the line to CaughtTraceLines().
void CatchTraceLine(const wchar_t* line);
