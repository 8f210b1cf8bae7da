// The kernel and shell surface of the component server: the module's own path, the
// common application-data folder, INI reading, the bounded wide-string append and the
// reasons DllMain is called with.
//
// On Windows these are the SDK's own headers. On the host they are declared here and
// answered by platform/host/module.cpp (module path) and platform/host/shell.cpp (folder,
// INI file, wcscat_s). Counts are in wide characters, whatever wchar_t's width.
#pragma once

#include "platform/com_api.h"

#ifdef _WIN32
#include <shlobj.h>
#include <wchar.h>
#else
#include <cwchar>

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define CSIDL_COMMON_APPDATA 0x0023
#define SHGFP_TYPE_CURRENT 0

using errno_t = int;
using rsize_t = size_t;

extern "C" {

// The file path of the module that contains `module` (any address inside a loaded module
// serves as its handle; null means the main program). Returns the characters copied
// without the terminating zero; when the path does not fit, the truncated path, size and
// ERROR_INSUFFICIENT_BUFFER; 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR filename, DWORD size);

// Only CSIDL_COMMON_APPDATA is known. The folder is a setting of the host stand-in:
// environment variable TAMOSCN_HOST_COMMON_APPDATA, else /var/lib/tamoscn-common-appdata.
// `path` must hold MAX_PATH characters.
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);

// INI reading with the platform's conventions (see platform/host/shell.cpp).
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR returned,
                               DWORD size, LPCWSTR fileName);

// INI writing, for tools and tests that set up a configuration file.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);

// Appends `source` to `dest` (capacity `size` characters, terminating zero included).
// 0 on success; EINVAL for a null pointer or size 0, ERANGE when the result does not fit;
// on either failure dest (when there is one) is left an empty string.
errno_t wcscat_s(wchar_t* dest, rsize_t size, const wchar_t* source);

}  // extern "C"
#endif
