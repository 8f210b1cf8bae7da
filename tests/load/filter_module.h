// The filter module as the acquisition service finds it: its configuration file written
// with the filter's class id, the module loaded, and its two COM entry points.
//   Windows: the real TAMOSCN_ImageFilter.dll, copied under a folder of the USB variant and
//            loaded with LoadLibraryW (filter_module_windows.cpp).
//   Host:    the server linked into the program, its configuration in a temporary
//            application-data folder of the program's own (filter_module_host.cpp).
#pragma once

#include <memory>
#include <string>

#include "platform/com_api.h"

namespace load {

class FilterModule {
  public:
    FilterModule();
    ~FilterModule();  // unloads the module and removes what Open made
    FilterModule(const FilterModule&) = delete;
    FilterModule& operator=(const FilterModule&) = delete;

    // Writes the configuration and loads the module; false with a reason when it cannot.
    bool Open(std::string* error);

    // DllGetClassObject for the configured class id. Safe from any thread once open.
    HRESULT GetClassObject(REFIID riid, void** ppv) const;
    // DllCanUnloadNow.
    HRESULT CanUnloadNow() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace load
