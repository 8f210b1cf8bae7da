#include "tools/tamoscn-scan/configuration.h"

#include <cstdio>
#include <system_error>

#include "platform/shell_api.h"
#include "tools/common/tool_text.h"
#include "tools/tamoscn-scan/failure.h"
#include "tools/tamoscn-scan/module_loading.h"
#include "tools/tamoscn-scan/module_version.h"
#include "tools/tamoscn-scan/system.h"

namespace fs = std::filesystem;

namespace {

using tools_common::GuidText;

// The 36-character form, with or without braces; false for anything else.
bool ParseClassIdOption(const std::string& text, GUID* id) {
    std::string bare = text;
    if (bare.size() == 38 && bare.front() == '{' && bare.back() == '}')
        bare = bare.substr(1, 36);
    if (bare.size() != 36)
        return false;
    for (size_t i = 0; i < 36; ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = bare[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (hyphen ? c != '-' : !hex)
            return false;
    }
    *id = ParseClassIdText(scan_system::Widen(bare).c_str());
    return true;
}

// The common application-data folder the module reads (or the one the options name).
int ConfigurationFolder(const ScanOptions& options, std::wstring* folder) {
    if (!options.configFolder.empty()) {
        *folder = scan_system::Widen(options.configFolder);
        if (!scan_system::RedirectCommonAppData(options.configFolder))
            std::fprintf(stderr,
                         "tamoscn-scan: note: the module reads the platform's common "
                         "application-data folder, not %s\n",
                         options.configFolder.c_str());
        return 0;
    }
    WCHAR platformFolder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                platformFolder)))
        return Fail("the common application-data folder cannot be found");
    *folder = platformFolder;
    return 0;
}

// Writes the class id of --write-config into the configuration file.
int WriteConfiguration(const std::string& classId, const Configuration& config) {
    GUID ignored;
    if (!ParseClassIdOption(classId, &ignored))
        return Fail("--write-config needs a class id like A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6");
    std::string text = classId;
    if (text.front() == '{')
        text = text.substr(1, 36);
    std::error_code ec;
    fs::create_directories(scan_system::FileSystemPath(config.file).parent_path(), ec);
    if (!WritePrivateProfileStringW(L"General", L"CLSIDImageFilter",
                                    scan_system::Widen(text).c_str(), config.file.c_str()))
        return Fail("cannot write the configuration file " + config.fileText);
    return 0;
}

}  // namespace

int ResolveConfiguration(const ScanOptions& options, const char* argv0, Configuration* config) {
    std::error_code ec;
    config->modulePath =
        options.module.empty() ? DefaultModule(argv0) : fs::absolute(options.module, ec);
    if (!fs::is_regular_file(config->modulePath, ec))
        return Fail("module not found: " + config->modulePath.string());
    const std::wstring moduleText = config->modulePath.wstring();
    config->variant = ChooseVariant(moduleText.c_str(), moduleText.size());

    std::wstring folder;
    if (const int status = ConfigurationFolder(options, &folder))
        return status;
    config->file = folder + ConfigFileSuffix(config->variant);
    config->fileText = scan_system::Narrow(config->file);
    std::printf("module  %s (%s variant)\nversion %s\nconfig  %s\n",
                config->modulePath.string().c_str(),
                config->variant == PackageVariant::Usb ? "USB" : "network",
                ModuleVersionText(config->modulePath).c_str(), config->fileText.c_str());
    return options.writeConfig.empty() ? 0 : WriteConfiguration(options.writeConfig, *config);
}

int ResolveClassId(const ScanOptions& options, const Configuration& config, GUID* clsid) {
    if (!options.clsid.empty()) {
        if (!ParseClassIdOption(options.clsid, clsid))
            return Fail("--clsid needs a class id like A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6");
    } else {
        WCHAR value[MAX_PATH] = {};
        GetPrivateProfileStringW(L"General", L"CLSIDImageFilter", L"", value, MAX_PATH,
                                 config.file.c_str());
        if (!value[0])
            return Fail("no class id configured: " + config.fileText +
                        " lacks [General] CLSIDImageFilter (write one with --write-config ID)");
        *clsid = ParseClassIdText(value);
    }
    std::printf("class   %s\n", GuidText(*clsid).c_str());
    return 0;
}
