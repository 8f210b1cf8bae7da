// The text the tools print for HRESULTs and GUIDs; the tests print and compare GUIDs with it too.
#pragma once

#include <cstddef>
#include <string>

#include "platform/com_api.h"

namespace tools_common {

// "" for bytes that start as a bitmap file does ("BM"); else why they are none: "it is empty",
// or "it does not start with 'BM'". (A JPEG, PNG or TIFF file is its form's to judge.)
std::string NotABitmapReason(const unsigned char* bytes, size_t size);

// "0x80070057": eight upper-case hex digits.
std::string Hex(HRESULT hr);

// "A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6": upper case, without braces.
std::string GuidText(const GUID& id);

}  // namespace tools_common
