// tamoscn-scan: the acquisition service, the scanner's driver and the application around the
// filter module, so that the filter can be exercised without a scanner.
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/little_endian.h"
#include "platform/shell_api.h"
#include "platform/stream_size.h"
#include "platform/wia_api.h"
#include "server/class_id_text.h"
#include "tools/common/file_streams.h"
#include "tools/common/file_system.h"
#include "tools/common/tool_text.h"
#include "tools/common/whole_file.h"
#include "tools/tamoscn-scan/module_version.h"
#include "tools/tamoscn-scan/options.h"
#include "tools/tamoscn-scan/scan_app.h"
#include "tools/tamoscn-scan/scan_driver.h"
#include "tools/tamoscn-scan/scan_item.h"
#include "tools/tamoscn-scan/system.h"
#include "tools/tool_version.h"

namespace fs = std::filesystem;

namespace {

using little_endian::Read32;
using tools_common::GuidText;
using tools_common::Hex;

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

// Any id that none of the filter's category comparisons matches stands for a scan item.
const GUID kFlatbedCategory = {
    0xFB607B1F, 0x43F3, 0x488B, {0x85, 0x5B, 0xFB, 0x70, 0x3E, 0xC3, 0x42, 0xA6}};

int Fail(const std::string& message) {
    std::fflush(stdout);  // what was said before the failure comes first
    std::fprintf(stderr, "tamoscn-scan: %s\n", message.c_str());
    return 1;
}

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

// A file the driver can send: the file header's signature and size, an info header.
std::string CheckBitmapFile(const uint8_t* file, size_t size) {
    if (size < 54)
        return "shorter than a bitmap file's headers (54 bytes)";
    if (file[0] != 'B' || file[1] != 'M')
        return "does not start with \"BM\"";
    const uint32_t infoSize = Read32(file + 14);
    if (infoSize < 40)
        return "info header shorter than 40 bytes";
    const uint32_t offBits = Read32(file + 10);
    if (offBits > size)
        return "pixel offset lies past the end of the file";
    return std::string();
}

// Saves what the application's stream holds, as an application saving its scan would: read
// piece by piece into one small buffer and written out, not copied whole beside the stream,
// into a file that appears only whole. `saved` receives the byte count.
std::string SaveStream(const std::string& target, IStream* stream, uint64_t* saved) {
    ULONG64 size = 0;
    HRESULT hr = StatStreamSize(stream, &size);
    if (FAILED(hr))
        return "cannot read what the application received: " + Hex(hr);
    hr = SeekTo(stream, 0);
    if (FAILED(hr))
        return "cannot read what the application received: " + Hex(hr);
    std::string error;
    const bool whole = tools_common::WriteFileWhole(
        target,
        [&](std::FILE* out, std::string* failure) {
            constexpr ULONG kPiece = 1 << 20;
            std::vector<char> piece(kPiece);
            uint64_t left = size;
            *saved = 0;
            while (left > 0) {
                const ULONG wanted = left < kPiece ? static_cast<ULONG>(left) : kPiece;
                ULONG read = 0;
                const HRESULT got = stream->Read(piece.data(), wanted, &read);
                if (FAILED(got)) {
                    *failure = "cannot read what the application received: " + Hex(got);
                    return false;
                }
                if (read == 0)
                    break;  // the stream holds less than it said: what it holds is saved
                if (std::fwrite(piece.data(), 1, read, out) != read)
                    return false;
                *saved += read;
                left -= read;
            }
            return true;
        },
        &error);
    return whole ? std::string() : error;
}

// Closes the application's stream on the output's temporary file and renames it into place:
// what the filter wrote is the file, no copy is made.
std::string CloseStreamFile(IStream* stream, const fs::path& temporary, const fs::path& target,
                            uint64_t* saved) {
    ULONG64 size = 0;
    HRESULT hr = StatStreamSize(stream, &size);
    if (FAILED(hr))
        return "cannot write " + temporary.string() + ": " + Hex(hr);
    hr = tool_files::CloseFileWriteStream(stream);
    if (FAILED(hr))
        return "cannot write " + temporary.string() + ": " + Hex(hr);
    *saved = size;
    std::string error;
    return tools_common::RenameIntoPlace(temporary.string(), target.string(), &error)
               ? std::string()
               : error;
}

// The input mapped read-only for the whole run, as a driver holds the page it sends: the
// tool reads no copy of it into memory of its own.
class MappedInput {
  public:
    MappedInput() = default;
    ~MappedInput() {
        if (view_.data)
            tool_files::os::Unmap(view_);
    }
    MappedInput(const MappedInput&) = delete;
    MappedInput& operator=(const MappedInput&) = delete;

    HRESULT Open(const std::string& path) { return tool_files::os::MapFile(path, &view_); }
    const uint8_t* data() const { return view_.data; }
    size_t size() const { return static_cast<size_t>(view_.size); }

  private:
    tool_files::os::View view_;
};

fs::path DefaultModule(const char* argv0) {
#ifdef _WIN32
    const char* name = "TAMOSCN_ImageFilter.dll";
#else
    const char* name = "TAMOSCN_ImageFilter.so";
#endif
    std::error_code ec;
    fs::path self = fs::absolute(argv0, ec);
    return self.parent_path() / name;
}

// ---- The steps of a run ---------------------------------------------------------------

// Where the module reads its class id from: its package variant's configuration file.
struct Configuration {
    fs::path modulePath;
    PackageVariant variant = PackageVariant::Network;
    std::wstring file;
    std::string fileText;  // for messages
};

// The loaded module and the two entry points the service calls.
struct LoadedModule {
    scan_system::Module module;
    GetClassObjectFn getClassObject = nullptr;
    CanUnloadNowFn canUnloadNow = nullptr;
};

// The input, checked before anything is loaded.
int OpenInput(const ScanOptions& options, MappedInput* input) {
    const HRESULT opened = input->Open(options.input);
    if (FAILED(opened))
        return Fail("cannot read input file " + options.input + ": " + Hex(opened));
    const std::string malformed = CheckBitmapFile(input->data(), input->size());
    if (!malformed.empty())
        return Fail(options.input + " is not a bitmap file: " + malformed);
    return 0;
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

// The module, its package variant and its configuration file (written first when asked).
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

// The class id to request: the option's, or the one configured.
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

// Loads the module as the service does.
int LoadModule(const fs::path& modulePath, LoadedModule* loaded) {
    std::string loadError;
    if (!loaded->module.Load(modulePath, &loadError))
        return Fail("cannot load module " + modulePath.string() + ": " + loadError);
    loaded->getClassObject =
        reinterpret_cast<GetClassObjectFn>(loaded->module.Symbol("DllGetClassObject"));
    loaded->canUnloadNow =
        reinterpret_cast<CanUnloadNowFn>(loaded->module.Symbol("DllCanUnloadNow"));
    if (!loaded->getClassObject || !loaded->canUnloadNow)
        return Fail(modulePath.string() + " does not export DllGetClassObject and DllCanUnloadNow");
    return 0;
}

// A filter from the module's class factory, as the service makes one.
int CreateFilter(const LoadedModule& loaded, const GUID& clsid, const Configuration& config,
                 ComPtr<IWiaImageFilter>* filter) {
    ComPtr<IClassFactory> factory;
    HRESULT hr = loaded.getClassObject(clsid, IID_IClassFactory, factory.put_void());
    if (hr == E_FAIL)
        return Fail("DllGetClassObject: E_FAIL: the module found no class id in " +
                    config.fileText + " (missing file, section [General] or key CLSIDImageFilter)");
    if (hr == CLASS_E_CLASSNOTAVAILABLE)
        return Fail("DllGetClassObject: CLASS_E_CLASSNOTAVAILABLE: " + GuidText(clsid) +
                    " is not the class id configured in " + config.fileText);
    if (FAILED(hr))
        return Fail("DllGetClassObject failed: " + Hex(hr));
    hr = factory->CreateInstance(nullptr, IID_IWiaImageFilter, filter->put_void());
    if (FAILED(hr))
        return Fail("CreateInstance failed: " + Hex(hr));
    return 0;
}

// The item's properties, from the options.
void SetUpItem(const ScanOptions& options, ScanItem* item) {
    const GUID category = options.category == "finished-file" ? WIA_CATEGORY_FINISHED_FILE
                          : options.category == "folder"      ? WIA_CATEGORY_FOLDER
                                                              : kFlatbedCategory;
    item->SetCategory(category);
    item->SetGuid(WIA_IPA_ITEM_CATEGORY, category);
    item->SetGuid(WIA_IPA_FORMAT, options.raw ? WiaImgFmt_RAW : WiaImgFmt_BMP);
    item->SetLong(WIA_IPS_BRIGHTNESS, options.brightness);
    item->SetLong(WIA_IPS_CONTRAST, options.contrast);
    item->SetString(WIA_IPA_ITEM_NAME, L"Flatbed");
    item->SetString(WIA_IPA_FULL_ITEM_NAME, L"0000\\Root\\Flatbed");
    item->SetLong(WIA_IPS_XRES, options.resolution);
    item->SetLong(WIA_IPS_YRES, options.resolution);
    item->SetLong(WIA_IPS_MIN_HORIZONTAL_SIZE, options.sizeLimits[0]);
    item->SetLong(WIA_IPS_MIN_VERTICAL_SIZE, options.sizeLimits[1]);
    item->SetLong(WIA_IPS_MAX_HORIZONTAL_SIZE, options.sizeLimits[2]);
    item->SetLong(WIA_IPS_MAX_VERTICAL_SIZE, options.sizeLimits[3]);
}

// The rectangle a preview covers: the option's, or the whole image. The height's sign only
// gives the row order; the most negative height has no magnitude a RECT can hold, and such a
// file is refused here rather than negated into an overflow.
int PreviewExtents(const ScanOptions& options, const uint8_t* head, RECT* extents) {
    if (options.haveExtents) {
        *extents = options.extents;
        return 0;
    }
    const LONG width = static_cast<LONG>(Read32(head + 18));
    const LONG height = static_cast<LONG>(Read32(head + 22));
    if (height == INT32_MIN)
        return Fail(options.input + ": a height of -2147483648 gives no preview extents" +
                    " (give them with --extents)");
    *extents = RECT{0, 0, width, height < 0 ? -height : height};
    return 0;
}

// Filters the input as a preview: the item's selected area, then FilterPreviewImage on a
// memory stream holding the file. `sent` tells whether the filter was called.
int RunPreview(const ScanOptions& options, const MappedInput& input, IWiaImageFilter* filter,
               ScanItem* item, bool* sent) {
    RECT extents;
    if (const int status = PreviewExtents(options, input.data(), &extents))
        return status;
    const LONG* area = options.scanArea;
    item->SetLong(WIA_IPS_XPOS, options.haveScanArea ? area[0] : extents.left);
    item->SetLong(WIA_IPS_YPOS, options.haveScanArea ? area[1] : extents.top);
    item->SetLong(WIA_IPS_XEXTENT, options.haveScanArea ? area[2] : extents.right - extents.left);
    item->SetLong(WIA_IPS_YEXTENT, options.haveScanArea ? area[3] : extents.bottom - extents.top);
    ComPtr<IStream> source;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, source.put());
    if (FAILED(hr))
        return Fail("cannot make the preview stream: " + Hex(hr));
    hr = source->Write(input.data(), static_cast<ULONG>(input.size()), nullptr);
    if (FAILED(hr))
        return Fail("cannot make the preview stream: " + Hex(hr));
    *sent = true;
    hr = filter->FilterPreviewImage(0, item, extents, source.get());
    std::printf("FilterPreviewImage: %s\n", Hex(hr).c_str());
    if (FAILED(hr))
        return Fail("FilterPreviewImage failed: " + Hex(hr));
    return 0;
}

// Sends the input through as the driver does: to the filter's transfer callback when the
// filter takes part, else straight to the application. `sent` tells whether the driver ran.
int RunAcquisition(const ScanOptions& options, const MappedInput& input, IWiaImageFilter* filter,
                   bool filtered, ScanApp* app, bool* sent) {
    ComPtr<IWiaTransferCallback> driverSide;
    if (filtered) {
        const HRESULT hr = filter->QueryInterface(IID_IWiaTransferCallback, driverSide.put_void());
        if (FAILED(hr))
            return Fail("the filter offers no IWiaTransferCallback: " + Hex(hr));
    } else {
        driverSide = ComPtr<IWiaTransferCallback>::copy(app);
    }
    *sent = true;
    const DriverRun run = RunScanDriver(driverSide.get(), input.data(), input.size(),
                                        options.chunkSize, L"Flatbed", L"0000\\Root\\Flatbed");
    app->EndProgressLine();
    if (run.skipped)
        return Fail("the application skipped the item");
    if (FAILED(run.hr))
        return Fail(run.failedStep + " failed: " + Hex(run.hr));
    return 0;
}

// One filter from the module, initialised with the item and the application, then a preview
// or an acquisition through it. `sent` tells whether the image went to the filter or the
// driver: a run that failed before that ends at once, without the unload checks.
int RunThroughFilter(const ScanOptions& options, const MappedInput& input,
                     const LoadedModule& loaded, const GUID& clsid, const Configuration& config,
                     ScanItem* item, ScanApp* app, bool* sent) {
    ComPtr<IWiaImageFilter> filter;
    if (const int status = CreateFilter(loaded, clsid, config, &filter))
        return status;
    SetUpItem(options, item);
    const HRESULT hr = filter->InitializeFilter(item, app);
    std::printf("InitializeFilter: %s\n", Hex(hr).c_str());
    const bool filtered = SUCCEEDED(hr);
    if (!filtered && options.preview)
        return Fail("InitializeFilter failed (" + Hex(hr) + "): no preview can be filtered");
    if (!filtered)
        std::printf("the filter takes no part: the driver writes to the application\n");
    return options.preview ? RunPreview(options, input, filter.get(), item, sent)
                           : RunAcquisition(options, input, filter.get(), filtered, app, sent);
}

// Saves what the application received as OUTPUT: its file stream closed and renamed into
// place, or its memory stream written out.
int SaveOutput(const ScanOptions& options, const fs::path& streamFile, const ScanApp& app) {
    if (!app.LastStream())
        return Fail("the application received no stream");
    uint64_t saved = 0;
    const std::string saveError =
        options.appStreamOnFile
            ? CloseStreamFile(app.LastStream(), streamFile, options.output, &saved)
            : SaveStream(options.output, app.LastStream(), &saved);
    if (!saveError.empty())
        return Fail(saveError);
    std::printf("saved   %s (%llu bytes, %zu messages)\n", options.output.c_str(),
                static_cast<unsigned long long>(saved), app.MessageCount());
    return 0;
}

// --help and --version; true when one of them was the whole job.
bool AnswerInformation(const ScanOptions& options, const char* argv0) {
    if (options.help) {
        std::fputs(kScanUsage, stdout);
        return true;
    }
    if (options.version) {
        std::fputs(VersionLine("tamoscn-scan").c_str(), stdout);
        const fs::path module =
            options.module.empty() ? DefaultModule(argv0) : fs::path(options.module);
        std::printf("module  %s: %s\n", module.string().c_str(), ModuleVersionText(module).c_str());
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // One line per driver message is written to a file or pipe in large pieces: written
    // line by line, the console layer of a Windows process under Wine costs seconds per page
    // (a round trip to its server per line), more than the whole acquisition.
    if (!scan_system::StdoutIsTerminal())
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    ScanOptions options;
    std::string usageError;
    if (!ParseScanOptions(argc, argv, &options, &usageError)) {
        std::fprintf(stderr, "tamoscn-scan: %s\n\n%s", usageError.c_str(), kScanUsage);
        return 2;
    }
    if (AnswerInformation(options, argv[0]))
        return 0;
    ShowModuleTrace();

    MappedInput input;
    Configuration config;
    GUID clsid = {};
    LoadedModule loaded;
    if (const int status = OpenInput(options, &input))
        return status;
    if (const int status = ResolveConfiguration(options, argv[0], &config))
        return status;
    if (const int status = ResolveClassId(options, config, &clsid))
        return status;
    if (const int status = LoadModule(config.modulePath, &loaded))
        return status;

    ScanItem item;
    // With --app-stream file the application's stream writes the output under a temporary
    // name, renamed into place once the transfer succeeded and the file is closed whole.
    fs::path streamFile;
    if (options.appStreamOnFile)
        streamFile = tools_common::TemporaryNameBeside(options.output);
    ScanApp app(scan_system::StdoutIsTerminal(), streamFile.string());
    bool sent = false;
    int status = RunThroughFilter(options, input, loaded, clsid, config, &item, &app, &sent);
    if (status != 0 && !sent)
        return status;
    if (status == 0)
        status = SaveOutput(options, streamFile, app);
    if (!streamFile.empty()) {  // a failed transfer leaves no partial file behind
        if (status != 0 && app.LastStream())
            tool_files::CloseFileWriteStream(app.LastStream());
        std::error_code ignored;
        fs::remove(streamFile, ignored);
    }
    const HRESULT unload = loaded.canUnloadNow();
    std::printf("DllCanUnloadNow: %s\n", unload == S_OK ? "S_OK" : Hex(unload).c_str());
    if (item.References() != 1 || app.References() != 1)
        status = Fail("the filter still holds references on the item or the application");
    if (unload != S_OK && status == 0)
        status = Fail("the module still has live objects");
    return status;
}
