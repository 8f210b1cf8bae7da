// FilterModule on the host: the server's entry points linked in, and a configuration of
// the network variant (the program's path names no variant) in a temporary folder.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "server/entry_points.h"
#include "tests/load/filter_module.h"
#include "tests/load/load_class_id.h"

namespace load {

namespace {
constexpr const char* kFolderVariable = "TAMOSCN_HOST_COMMON_APPDATA";
}  // namespace

struct FilterModule::State {
    std::string folder;
};

FilterModule::FilterModule() : state_(new State) {}

FilterModule::~FilterModule() {
    if (!state_->folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(state_->folder, ignored);
        unsetenv(kFolderVariable);
    }
}

bool FilterModule::Open(std::string* error) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tamoscn-load-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        *error = "cannot make a temporary folder";
        return false;
    }
    state_->folder = pattern;
    const std::filesystem::path dir = std::filesystem::path(pattern) / "Tamo" / "TamoScn_NET";
    std::error_code failed;
    std::filesystem::create_directories(dir, failed);
    std::ofstream out(dir / "TAMOSCN_ConfigMain.ini", std::ios::binary | std::ios::trunc);
    out << "[General]\r\nCLSIDImageFilter=" << kLoadClassIdText << "\r\n";
    out.close();
    if (failed || !out) {
        *error = "cannot write the configuration in " + dir.string();
        return false;
    }
    // Set before any thread starts; read by the stand-in on every class request.
    setenv(kFolderVariable, pattern.c_str(), 1);
    return true;
}

HRESULT FilterModule::GetClassObject(REFIID riid, void** ppv) const {
    return DllGetClassObject(kLoadClassId, riid, ppv);
}

HRESULT FilterModule::CanUnloadNow() const {
    return DllCanUnloadNow();
}

}  // namespace load
