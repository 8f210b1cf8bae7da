// The module's exported entry points (server/TAMOSCN_ImageFilter.def). The SDK declares
// the first two itself; these declarations match its own.
#pragma once

#include "platform/com_api.h"

// *ppv gets the class factory when rclsid is the class id configured for the filter
// (read afresh on every call) and riid is IUnknown or IClassFactory. E_INVALIDARG for a
// null ppv; E_FAIL, *ppv untouched, when no class id can be read; otherwise *ppv is null
// on failure: CLASS_E_CLASSNOTAVAILABLE for another class id, E_NOINTERFACE for another
// interface.
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);

// S_OK when no object, factory reference or server lock is alive; S_FALSE otherwise.
STDAPI DllCanUnloadNow(void);

// Stores the module handle at process attach; TRUE for every reason.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
