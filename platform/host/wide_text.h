// UTF-8 <-> wide-character conversion and Windows-style paths for the host stand-ins.
// Each wchar_t holds one code point on the host (32 bits wide).
#pragma once

#include <string>

namespace host_text {

std::wstring FromUtf8(const std::string& text);
std::string ToUtf8(const std::wstring& text);

// A Windows-style path as the system builds it ("C:\\x" is not expected; a folder of the
// host followed by "\\..." parts) turned into a host path: every backslash becomes '/'.
std::string ToHostPath(const wchar_t* path);

}  // namespace host_text
