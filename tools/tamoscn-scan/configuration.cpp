/*
 * Settles which module a run uses, which configuration file belongs to it and which class id to
 * request, printing each as the run's header. ResolveConfiguration has to run first: it fills the
 * Configuration whose file ResolveClassId then reads. Because --write-config is carried out in
 * that first step, an id just written is read back and checked in the same run, unless the options
 * name an id themselves. Each step answers 0, or 1 through Fail, and main stops at the first 1.
 */
#include "tools/tamoscn-scan/configuration.h"

#include <cerrno>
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

// The common application-data folder the module reads (or the one the options name).
int ConfigurationFolder(const ScanOptions& options, std::wstring* folder) {
    if (!options.configFolder.empty()) {
        *folder = scan_system::Widen(options.configFolder);
        // A failed redirection is only a note, not an error: the tool still writes and reads its
        // file under the named folder, while the module looks in the platform's.
        if (!scan_system::RedirectCommonAppData(options.configFolder))
            std::fprintf(stderr,
                         "tamoscn-scan: note: the module reads the platform's common "
                         "application-data folder, not %s\n",
                         options.configFolder.c_str());
        return 0;
    }
    // SHGetFolderPathW is given no length and may fill MAX_PATH characters, so the buffer must not
    // be smaller.
    WCHAR platformFolder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                platformFolder)))
        return Fail("the common application-data folder cannot be found");
    *folder = platformFolder;
    return 0;
}

// Writes the class id of --write-config (checked with the options) into the configuration
// file, its folders made first; else 1, said why and what to do.
int WriteConfiguration(const ScanOptions& options, const Configuration& config) {
    std::string text = options.writeConfig;
    // The braced form has 38 characters; substr(1, 36) keeps the 32 digits and 4 hyphens between
    // the braces. front() needs a non-empty text, which the caller ensures.
    if (text.front() == '{')
        text = text.substr(1, 36);
    std::error_code made;
    const fs::path folder = scan_system::FileSystemPath(config.file).parent_path();
    // `made` holds the error, so it is true on failure. The returned bool is no test, being false
    // also when the folders already exist.
    fs::create_directories(folder, made);
    if (!made && WritePrivateProfileStringW(L"General", L"CLSIDImageFilter",
                                            scan_system::Widen(text).c_str(), config.file.c_str()))
        return 0;
    const std::string why =
        made ? "cannot make the folder " + folder.string() + " (" + made.message() + ")"
             : "cannot write the file (" +
                   std::error_code(errno, std::generic_category()).message() + ")";
    std::string hint;
#ifdef _WIN32
    if (options.configFolder.empty())
        hint = "; writing under the common application-data folder takes an administrator";
#else
    if (options.configFolder.empty())
        hint = "; give a folder you can write with --config-folder DIR";
#endif
    return Fail("cannot write the configuration file " + config.fileText + ": " + why + hint);
}

}  // namespace

int ResolveConfiguration(const ScanOptions& options, const char* argv0, Configuration* config) {
    std::error_code ec;
    // Errors in `ec` need no check of their own: a failed absolute() gives an empty path, which
    // is_regular_file then answers with false instead of throwing.
    config->modulePath =
        options.module.empty() ? DefaultModule(argv0) : fs::absolute(options.module, ec);
    if (!fs::is_regular_file(config->modulePath, ec))
        return Fail("module not found: " + config->modulePath.string());
    const std::wstring moduleText = config->modulePath.wstring();
    config->variant = ChooseVariant(moduleText.c_str(), moduleText.size());

    std::wstring folder;
    if (const int status = ConfigurationFolder(options, &folder))
        return status;
    // The variant picks the suffix, so it must be known by now. The two texts are simply joined;
    // no separator is added here.
    config->file = folder + ConfigFileSuffix(config->variant);
    config->fileText = scan_system::FileSystemPath(config->file).string();
    std::printf("module  %s (%s variant)\nversion %s\nconfig  %s\n",
                config->modulePath.string().c_str(),
                config->variant == PackageVariant::Usb ? "USB" : "network",
                ModuleVersionText(config->modulePath).c_str(), config->fileText.c_str());
    // The write comes after the header, so a failed one still shows which module and file were
    // meant.
    return options.writeConfig.empty() ? 0 : WriteConfiguration(options, *config);
}

int ResolveClassId(const ScanOptions& options, const Configuration& config, GUID* clsid) {
    if (!options.clsid.empty()) {
        ParseClassIdStrictly(options.clsid, clsid);  // checked with the options
    } else {
        // A longer value is cut to 259 characters and a terminator, far more than the 38 of a
        // braced id.
        WCHAR value[MAX_PATH] = {};
        GetPrivateProfileStringW(L"General", L"CLSIDImageFilter", L"", value, MAX_PATH,
                                 config.file.c_str());
        if (!value[0])
            return Fail("no class id configured: " + config.fileText +
                        " lacks [General] CLSIDImageFilter (write one with --write-config ID)");
        // The service asks for the id the text names, read strictly; the module compares it
        // with its own reading of the same text. Where the two differ, the service is refused.
        const std::string text = scan_system::Narrow(value);
        if (!ParseClassIdStrictly(text, clsid))
            return Fail("CLSIDImageFilter in " + config.fileText + " is '" + text +
                        "', not a class id like A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6: the "
                        "service cannot ask for it");
        const GUID moduleReads = ParseClassIdText(value);
        if (!IsEqualGUID(moduleReads, *clsid))
            return Fail("the module reads CLSIDImageFilter as " + GuidText(moduleReads) +
                        "; the service will ask for " + GuidText(*clsid) + " and be refused");
    }
    std::printf("class   %s\n", GuidText(*clsid).c_str());
    return 0;
}
