/*
 * Finds the module, loads it and gets a filter out of it through its COM entry points. LoadModule
 * must succeed before CreateFilter, which calls the DllGetClassObject pointer stored in
 * LoadedModule. Failures are reported through Fail with the likely cause in words, since the
 * module's codes alone say little.
 */
#include "tools/tamoscn-scan/module_loading.h"

#include <string>
#include <system_error>

#include "tools/common/tool_text.h"
#include "tools/tamoscn-scan/failure.h"

namespace fs = std::filesystem;
using tools_common::GuidText;

fs::path DefaultModule(const char* argv0) {
#ifdef _WIN32
    const char* name = "TAMOSCN_ImageFilter.dll";
#else
    const char* name = "TAMOSCN_ImageFilter.so";
#endif
    std::error_code ec;
    // A relative argv[0] is taken from the current directory: bin/tool started in /work looks for
    // the module in /work/bin.
    fs::path self = fs::absolute(argv0, ec);
    return self.parent_path() / name;
}

int LoadModule(const fs::path& modulePath, LoadedModule* loaded) {
    std::string loadError;
    if (!loaded->module.Load(modulePath, &loadError))
        return Fail("cannot load module " + modulePath.string() + ": " + loadError);
    // Both pointers lead into the module's code, so they hold only while it stays loaded; main
    // calls canUnloadNow after the run.
    loaded->getClassObject =
        reinterpret_cast<GetClassObjectFn>(loaded->module.Symbol("DllGetClassObject"));
    loaded->canUnloadNow =
        reinterpret_cast<CanUnloadNowFn>(loaded->module.Symbol("DllCanUnloadNow"));
    if (!loaded->getClassObject || !loaded->canUnloadNow)
        return Fail(modulePath.string() + " does not export DllGetClassObject and DllCanUnloadNow");
    return 0;
}

int CreateFilter(const LoadedModule& loaded, const GUID& clsid, const std::string& configFileText,
                 ComPtr<IWiaImageFilter>* filter) {
    ComPtr<IClassFactory> factory;
    HRESULT hr = loaded.getClassObject(clsid, IID_IClassFactory, factory.put_void());
    // The module builds the file's path in a buffer of the platform's 260 characters.
    if (hr == E_FAIL && configFileText.size() >= 260)
        return Fail("DllGetClassObject: E_FAIL: the configuration file's path " + configFileText +
                    " has " + std::to_string(configFileText.size()) +
                    " characters; the module reads at most 259 (the common application-data "
                    "folder may have at most 219)");
    if (hr == E_FAIL)
        return Fail("DllGetClassObject: E_FAIL: the module found no class id in " + configFileText +
                    " (missing file, section [General] or key CLSIDImageFilter)");
    if (hr == CLASS_E_CLASSNOTAVAILABLE)
        return Fail("DllGetClassObject: CLASS_E_CLASSNOTAVAILABLE: " + GuidText(clsid) +
                    " is not the class id configured in " + configFileText);
    if (FAILED(hr))
        return Fail("the module gave no class factory (DllGetClassObject): " + Code(hr));
    // The factory is needed only for this call; the caller keeps the filter alone.
    hr = factory->CreateInstance(nullptr, IID_IWiaImageFilter, filter->put_void());
    if (FAILED(hr))
        return Fail("the class factory made no filter (CreateInstance): " + Code(hr));
    return 0;
}
