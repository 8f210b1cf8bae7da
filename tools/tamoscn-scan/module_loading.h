// Loading the filter module as the acquisition service does, and a filter from its class
// factory.
#pragma once

#include <filesystem>
#include <string>

#include "platform/com_ptr.h"
#include "platform/wia_api.h"
#include "tools/tamoscn-scan/system.h"

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

// The loaded module and the two entry points the service calls.
struct LoadedModule {
    scan_system::Module module;
    GetClassObjectFn getClassObject = nullptr;
    CanUnloadNowFn canUnloadNow = nullptr;
};

// TAMOSCN_ImageFilter beside the tool.
std::filesystem::path DefaultModule(const char* argv0);

// The module loaded and its entry points found; else 1, said why.
int LoadModule(const std::filesystem::path& modulePath, LoadedModule* loaded);

// A filter from the module's class factory, as the service makes one; else 1, said why
// (`configFileText` names the configuration file the module read).
int CreateFilter(const LoadedModule& loaded, const GUID& clsid, const std::string& configFileText,
                 ComPtr<IWiaImageFilter>* filter);
