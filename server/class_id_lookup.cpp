#include "server/class_id_lookup.h"

#include <cwchar>

#include "platform/shell_api.h"
#include "server/class_id_text.h"

namespace {

// Length of a path in a buffer of MAX_PATH characters, never reading past the buffer even
// when the platform left it unterminated.
size_t BoundedLength(const WCHAR* buffer) {
    size_t length = 0;
    while (length < MAX_PATH && buffer[length] != L'\0')
        ++length;
    return length;
}

}  // namespace

bool ReadConfiguredClassId(HINSTANCE module, LONG kind, GUID& classId) {
    // A module path that cannot be fetched leaves the buffer empty: the network variant.
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    const PackageVariant variant = ChooseVariant(path, BoundedLength(path));

    std::wmemset(path, L'\0', MAX_PATH);
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
        return false;
    // The folder may take at most MAX_PATH - 1 - 40 characters; a longer one has no room
    // for the file name, and an over-long append would be a run-time error, not a result.
    if (BoundedLength(path) + kConfigFileSuffixLength >= MAX_PATH)
        return false;
    if (wcscat_s(path, MAX_PATH, ConfigFileSuffix(variant)) != 0)
        return false;

    const WCHAR* key = ClassIdKeyForKind(kind);
    if (!key)
        return false;

    WCHAR value[MAX_PATH] = {};
    GetPrivateProfileStringW(L"General", key, L"", value, MAX_PATH, path);
    value[MAX_PATH - 1] = L'\0';
    if (value[0] == L'\0')
        return false;

    classId = ParseClassIdText(value);
    return true;
}
