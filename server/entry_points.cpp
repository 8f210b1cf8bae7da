/*
 * Connects COM's loader calls to the module's one class factory. Process attach must come first,
 * because it stores the handle through which DllGetClassObject finds the configured class id. The
 * reference given out there moves the count that DllCanUnloadNow tests.
 */
#include "server/entry_points.h"

#include "filter/module_count.h"
#include "platform/shell_api.h"
#include "platform/trace.h"
#include "server/class_id_lookup.h"
#include "server/filter_class.h"
#include "server/module_handle.h"

namespace {
// The filter's key in the configuration file.
constexpr LONG kImageFilterKind = 3;
}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    CFilterClass& factory = FilterClassInstance();
    CLSID configured{};
    if (!ppv)
        return E_INVALIDARG;
    if (!ReadConfiguredClassId(g_moduleHandle, kImageFilterKind, configured))
        return TraceFailure(TraceStep::ClassIdLookup, E_FAIL);
    *ppv = nullptr;
    if (!IsEqualCLSID(configured, rclsid))
        return TraceFailure(TraceStep::ClassIdLookup, CLASS_E_CLASSNOTAVAILABLE);
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    // IClassFactory derives from IUnknown, so this one pointer answers both accepted ids.
    IClassFactory* handedOut = &factory;
    *ppv = handedOut;
    handedOut->AddRef();
    return S_OK;
}

STDAPI DllCanUnloadNow(void) {
    // Read with an interlocked operation: other threads move the count at the same time.
    return InterlockedCompareExchange(&g_moduleRefCount, 0, 0) == 0 ? S_OK : S_FALSE;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    // Other reasons leave the handle as it was stored.
    if (reason == DLL_PROCESS_ATTACH)
        g_moduleHandle = instance;
    return TRUE;
}
