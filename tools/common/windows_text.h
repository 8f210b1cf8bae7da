// UTF-8 and the wide text of the Windows calls, for the tools' Windows builds.
#pragma once

#include <string>

namespace tools_common {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace tools_common
