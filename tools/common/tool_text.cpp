/*
 * Turns result codes and GUIDs into fixed-width text for printing, and tells from a file's first
 * two bytes whether it can be a bitmap.
 */
#include "tools/common/tool_text.h"

#include <cstdio>
#include <cstring>

namespace tools_common {

std::string NotABitmapReason(const unsigned char* bytes, size_t size) {
    const auto starts = [&](const char* mark, size_t length) {
        // The size is compared first, so memcmp never reads past a shorter buffer.
        return size >= length && std::memcmp(bytes, mark, length) == 0;
    };
    if (starts("BM", 2))
        return std::string();
    return size == 0 ? "it is empty" : "it does not start with 'BM'";
}

std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string GuidText(const GUID& id) {
    char text[40];
    // 32 digits and 4 hyphens need 37 bytes with the terminator.
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                  id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

}  // namespace tools_common
