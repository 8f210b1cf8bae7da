// tamoscn-scan: the acquisition service, the scanner's driver and the application around the
// filter module, so that the filter can be exercised without a scanner.
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/shell_api.h"
#include "platform/wia_api.h"
#include "server/class_id_text.h"
#include "tools/common/file_streams.h"
#include "tools/common/file_system.h"
#include "tools/common/little_endian.h"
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

using tools_common::GuidText;
using tools_common::Hex;
using tools_common::Le32;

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
    const uint32_t infoSize = Le32(file + 14);
    if (infoSize < 40)
        return "info header shorter than 40 bytes";
    const uint32_t offBits = Le32(file + 10);
    if (offBits > size)
        return "pixel offset lies past the end of the file";
    return std::string();
}

// Saves what the application's stream holds, as an application saving its scan would: read
// piece by piece into one small buffer and written out, not copied whole beside the stream,
// into a file that appears only whole. `saved` receives the byte count.
std::string SaveStream(const std::string& target, IStream* stream, uint64_t* saved) {
    STATSTG stat = {};
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    LARGE_INTEGER zero = {};
    if (SUCCEEDED(hr))
        hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return "cannot read what the application received: " + Hex(hr);
    std::string error;
    const bool whole = tools_common::WriteFileWhole(
        target,
        [&](std::FILE* out, std::string* failure) {
            constexpr ULONG kPiece = 1 << 20;
            std::vector<char> piece(kPiece);
            uint64_t left = stat.cbSize.QuadPart;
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
    STATSTG stat = {};
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(hr))
        hr = tool_files::CloseFileWriteStream(stream);
    if (FAILED(hr))
        return "cannot write " + temporary.string() + ": " + Hex(hr);
    *saved = stat.cbSize.QuadPart;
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
    if (options.help) {
        std::fputs(kScanUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(VersionLine("tamoscn-scan").c_str(), stdout);
        const fs::path module =
            options.module.empty() ? DefaultModule(argv[0]) : fs::path(options.module);
        std::printf("module  %s: %s\n", module.string().c_str(), ModuleVersionText(module).c_str());
        return 0;
    }
    ShowModuleTrace();

    // ---- The input, checked before anything is loaded --------------------------------
    MappedInput input;
    const HRESULT opened = input.Open(options.input);
    if (FAILED(opened))
        return Fail("cannot read input file " + options.input + ": " + Hex(opened));
    const std::string malformed = CheckBitmapFile(input.data(), input.size());
    if (!malformed.empty())
        return Fail(options.input + " is not a bitmap file: " + malformed);

    // ---- The module and its package variant -----------------------------------------
    std::error_code ec;
    const fs::path modulePath =
        options.module.empty() ? DefaultModule(argv[0]) : fs::absolute(options.module, ec);
    if (!fs::is_regular_file(modulePath, ec))
        return Fail("module not found: " + modulePath.string());
    const std::wstring moduleText = modulePath.wstring();
    const PackageVariant variant = ChooseVariant(moduleText.c_str(), moduleText.size());

    // ---- The configuration file the module reads ------------------------------------
    std::wstring folder;
    if (!options.configFolder.empty()) {
        folder = scan_system::Widen(options.configFolder);
        if (!scan_system::RedirectCommonAppData(options.configFolder))
            std::fprintf(stderr,
                         "tamoscn-scan: note: the module reads the platform's common "
                         "application-data folder, not %s\n",
                         options.configFolder.c_str());
    } else {
        WCHAR platformFolder[MAX_PATH] = {};
        if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                    platformFolder)))
            return Fail("the common application-data folder cannot be found");
        folder = platformFolder;
    }
    const std::wstring configFile = folder + ConfigFileSuffix(variant);
    const std::string configText = scan_system::Narrow(configFile);
    std::printf("module  %s (%s variant)\nversion %s\nconfig  %s\n", modulePath.string().c_str(),
                variant == PackageVariant::Usb ? "USB" : "network",
                ModuleVersionText(modulePath).c_str(), configText.c_str());

    if (!options.writeConfig.empty()) {
        GUID ignored;
        if (!ParseClassIdOption(options.writeConfig, &ignored))
            return Fail(
                "--write-config needs a class id like A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6");
        std::string text = options.writeConfig;
        if (text.front() == '{')
            text = text.substr(1, 36);
        fs::create_directories(scan_system::FileSystemPath(configFile).parent_path(), ec);
        if (!WritePrivateProfileStringW(L"General", L"CLSIDImageFilter",
                                        scan_system::Widen(text).c_str(), configFile.c_str()))
            return Fail("cannot write the configuration file " + configText);
    }

    GUID clsid = {};
    if (!options.clsid.empty()) {
        if (!ParseClassIdOption(options.clsid, &clsid))
            return Fail("--clsid needs a class id like A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6");
    } else {
        WCHAR value[MAX_PATH] = {};
        GetPrivateProfileStringW(L"General", L"CLSIDImageFilter", L"", value, MAX_PATH,
                                 configFile.c_str());
        if (!value[0])
            return Fail("no class id configured: " + configText +
                        " lacks [General] CLSIDImageFilter (write one with --write-config ID)");
        clsid = ParseClassIdText(value);
    }
    std::printf("class   %s\n", GuidText(clsid).c_str());

    // ---- Load the module as the service does ----------------------------------------
    scan_system::Module module;
    std::string loadError;
    if (!module.Load(modulePath, &loadError))
        return Fail("cannot load module " + modulePath.string() + ": " + loadError);
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(module.Symbol("DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<CanUnloadNowFn>(module.Symbol("DllCanUnloadNow"));
    if (!getClassObject || !canUnloadNow)
        return Fail(modulePath.string() + " does not export DllGetClassObject and DllCanUnloadNow");

    ScanItem item;
    // With --app-stream file the application's stream writes the output under a temporary
    // name, renamed into place once the transfer succeeded and the file is closed whole.
    fs::path streamFile;
    if (options.appStreamOnFile)
        streamFile = tools_common::TemporaryNameBeside(options.output);
    ScanApp app(scan_system::StdoutIsTerminal(), streamFile.string());
    int status = 0;
    {
        ComPtr<IClassFactory> factory;
        HRESULT hr = getClassObject(clsid, IID_IClassFactory, factory.put_void());
        if (hr == E_FAIL)
            return Fail("DllGetClassObject: E_FAIL: the module found no class id in " + configText +
                        " (missing file, section [General] or key CLSIDImageFilter)");
        if (hr == CLASS_E_CLASSNOTAVAILABLE)
            return Fail("DllGetClassObject: CLASS_E_CLASSNOTAVAILABLE: " + GuidText(clsid) +
                        " is not the class id configured in " + configText);
        if (FAILED(hr))
            return Fail("DllGetClassObject failed: " + Hex(hr));

        ComPtr<IWiaImageFilter> filter;
        hr = factory->CreateInstance(nullptr, IID_IWiaImageFilter, filter.put_void());
        if (FAILED(hr))
            return Fail("CreateInstance failed: " + Hex(hr));
        factory.reset();

        // ---- The item, from the options ----------------------------------------------
        const GUID category = options.category == "finished-file" ? WIA_CATEGORY_FINISHED_FILE
                              : options.category == "folder"      ? WIA_CATEGORY_FOLDER
                                                                  : kFlatbedCategory;
        item.SetCategory(category);
        item.SetGuid(WIA_IPA_ITEM_CATEGORY, category);
        item.SetGuid(WIA_IPA_FORMAT, options.raw ? WiaImgFmt_RAW : WiaImgFmt_BMP);
        item.SetLong(WIA_IPS_BRIGHTNESS, options.brightness);
        item.SetLong(WIA_IPS_CONTRAST, options.contrast);
        item.SetString(WIA_IPA_ITEM_NAME, L"Flatbed");
        item.SetString(WIA_IPA_FULL_ITEM_NAME, L"0000\\Root\\Flatbed");
        item.SetLong(WIA_IPS_XRES, options.resolution);
        item.SetLong(WIA_IPS_YRES, options.resolution);
        item.SetLong(WIA_IPS_MIN_HORIZONTAL_SIZE, options.sizeLimits[0]);
        item.SetLong(WIA_IPS_MIN_VERTICAL_SIZE, options.sizeLimits[1]);
        item.SetLong(WIA_IPS_MAX_HORIZONTAL_SIZE, options.sizeLimits[2]);
        item.SetLong(WIA_IPS_MAX_VERTICAL_SIZE, options.sizeLimits[3]);

        hr = filter->InitializeFilter(&item, &app);
        std::printf("InitializeFilter: %s\n", Hex(hr).c_str());
        const bool filtered = SUCCEEDED(hr);
        if (!filtered && options.preview)
            return Fail("InitializeFilter failed (" + Hex(hr) + "): no preview can be filtered");
        if (!filtered)
            std::printf("the filter takes no part: the driver writes to the application\n");

        if (options.preview) {
            const uint8_t* head = input.data();
            const LONG width = static_cast<LONG>(Le32(head + 18));
            LONG height = static_cast<LONG>(Le32(head + 22));
            if (height < 0)
                height = -height;
            const RECT extents = options.haveExtents ? options.extents : RECT{0, 0, width, height};
            const LONG* area = options.scanArea;
            item.SetLong(WIA_IPS_XPOS, options.haveScanArea ? area[0] : extents.left);
            item.SetLong(WIA_IPS_YPOS, options.haveScanArea ? area[1] : extents.top);
            item.SetLong(WIA_IPS_XEXTENT,
                         options.haveScanArea ? area[2] : extents.right - extents.left);
            item.SetLong(WIA_IPS_YEXTENT,
                         options.haveScanArea ? area[3] : extents.bottom - extents.top);
            ComPtr<IStream> source;
            hr = CreateStreamOnHGlobal(nullptr, TRUE, source.put());
            if (SUCCEEDED(hr))
                hr = source->Write(input.data(), static_cast<ULONG>(input.size()), nullptr);
            if (FAILED(hr))
                return Fail("cannot make the preview stream: " + Hex(hr));
            hr = filter->FilterPreviewImage(0, &item, extents, source.get());
            std::printf("FilterPreviewImage: %s\n", Hex(hr).c_str());
            if (FAILED(hr))
                status = Fail("FilterPreviewImage failed: " + Hex(hr));
        } else {
            ComPtr<IWiaTransferCallback> driverSide;
            if (filtered) {
                hr = filter->QueryInterface(IID_IWiaTransferCallback, driverSide.put_void());
                if (FAILED(hr))
                    return Fail("the filter offers no IWiaTransferCallback: " + Hex(hr));
            } else {
                driverSide = ComPtr<IWiaTransferCallback>::copy(&app);
            }
            const DriverRun run =
                RunScanDriver(driverSide.get(), input.data(), input.size(), options.chunkSize,
                              L"Flatbed", L"0000\\Root\\Flatbed");
            app.EndProgressLine();
            if (run.skipped)
                status = Fail("the application skipped the item");
            else if (FAILED(run.hr))
                status = Fail(run.failedStep + " failed: " + Hex(run.hr));
        }
        filter.reset();
    }

    if (status == 0) {
        uint64_t saved = 0;
        if (!app.LastStream()) {
            status = Fail("the application received no stream");
        } else if (options.appStreamOnFile) {
            const std::string saveError =
                CloseStreamFile(app.LastStream(), streamFile, options.output, &saved);
            if (!saveError.empty())
                status = Fail(saveError);
            else
                std::printf("saved   %s (%llu bytes, %zu messages)\n", options.output.c_str(),
                            static_cast<unsigned long long>(saved), app.MessageCount());
        } else {
            const std::string saveError = SaveStream(options.output, app.LastStream(), &saved);
            if (!saveError.empty())
                status = Fail(saveError);
            else
                std::printf("saved   %s (%llu bytes, %zu messages)\n", options.output.c_str(),
                            static_cast<unsigned long long>(saved), app.MessageCount());
        }
    }
    if (!streamFile.empty()) {  // a failed transfer leaves no partial file behind
        if (status != 0 && app.LastStream())
            tool_files::CloseFileWriteStream(app.LastStream());
        std::error_code ignored;
        fs::remove(streamFile, ignored);
    }
    const HRESULT unload = canUnloadNow();
    std::printf("DllCanUnloadNow: %s\n", unload == S_OK ? "S_OK" : Hex(unload).c_str());
    if (item.References() != 1 || app.References() != 1)
        status = Fail("the filter still holds references on the item or the application");
    if (unload != S_OK && status == 0)
        status = Fail("the module still has live objects");
    return status;
}
