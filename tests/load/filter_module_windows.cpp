// FilterModule on Windows: the real module staged under a folder of the USB variant and
// loaded with LoadLibraryW, its configuration in the platform's application-data folder.
#include "tests/load/filter_module.h"
#include "tests/load/load_class_id.h"
#include "tests/windows/loaded_module.h"

namespace load {

struct FilterModule::State {
    std::unique_ptr<dll_tests::LoadedModule> module;
    bool configured = false;
};

FilterModule::FilterModule() : state_(new State) {}

FilterModule::~FilterModule() {
    // The module has to be unloaded before its staged copy is removed, because Windows does not
    // delete a DLL that is still loaded.
    state_->module.reset();
    // Skipped when the configuration was never written.
    if (state_->configured)
        dll_tests::RemoveConfig(L"USB");
    dll_tests::RemoveStagedModules();
}

bool FilterModule::Open(std::string* error) {
    // sizeof counts the terminating zero, hence the - 1. Widening character by character is enough
    // for the plain ASCII of a class id.
    const std::wstring text(kLoadClassIdText, kLoadClassIdText + sizeof kLoadClassIdText - 1);
    // Written before the module is loaded, so it is in place for the first class request.
    state_->configured = dll_tests::WriteFilterClassId(L"USB", text);
    if (!state_->configured) {
        *error = "cannot write the configuration file";
        return false;
    }
    const std::wstring path = dll_tests::StageModule(L"TamoScn_USB");
    if (path.empty()) {
        *error = "cannot copy TAMOSCN_ImageFilter.dll from beside the program";
        return false;
    }
    state_->module.reset(new dll_tests::LoadedModule(path));
    if (!state_->module->ok()) {
        *error = "cannot load the module or find its entry points";
        return false;
    }
    return true;
}

HRESULT FilterModule::GetClassObject(REFIID riid, void** ppv) const {
    // Needs a successful Open first, as the module pointer is null until then.
    return state_->module->getClassObject(kLoadClassId, riid, ppv);
}

HRESULT FilterModule::CanUnloadNow() const {
    return state_->module->canUnloadNow();
}

}  // namespace load
