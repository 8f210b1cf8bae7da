// tamoscn-scan: the acquisition service, the scanner's driver and the application around the
// filter module, so that the filter can be exercised without a scanner. The parts of a run:
// the input (scan_input.h), the configuration (configuration.h), loading the module
// (module_loading.h), the run through the filter (acquisition.h) and saving (saving.h).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/com_ptr.h"
#include "platform/wia_api.h"
#include "tools/common/file_streams.h"
#include "tools/common/output_target.h"
#include "tools/common/simulated_app.h"
#include "tools/common/simulated_item.h"
#include "tools/common/tool_text.h"
#include "tools/common/whole_file.h"
#include "tools/tamoscn-scan/acquisition.h"
#include "tools/tamoscn-scan/configuration.h"
#include "tools/tamoscn-scan/failure.h"
#include "tools/tamoscn-scan/module_loading.h"
#include "tools/tamoscn-scan/module_version.h"
#include "tools/tamoscn-scan/options.h"
#include "tools/tamoscn-scan/progress_lines.h"
#include "tools/tamoscn-scan/saving.h"
#include "tools/tamoscn-scan/scan_input.h"
#include "tools/tamoscn-scan/system.h"
#include "tools/tool_version.h"

namespace fs = std::filesystem;

namespace {

// --help and --version; true when one of them was the whole job.
bool AnswerInformation(const ScanOptions& options, const char* argv0) {
    if (options.help) {
        std::fputs(ScanUsage().c_str(), stdout);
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
        std::fprintf(stderr, "tamoscn-scan: %s\n\n%s", usageError.c_str(), ScanUsage().c_str());
        return 2;
    }
    if (AnswerInformation(options, argv[0]))
        return 0;
    ShowModuleTrace();

    ScanInput input;
    Configuration config;
    GUID clsid = {};
    LoadedModule loaded;
    // The output is judged before anything runs: a path that is no file is refused, and
    // nothing is removed to make room.
    std::string outputTarget;
    std::string outputError;
    if (!tools_common::ResolveOutputTarget(options.output, &outputTarget, &outputError))
        return Fail(outputError);
    if (const int status = OpenInput(options, &input))
        return status;
    if (const int status = ResolveConfiguration(options, argv[0], &config))
        return status;
    if (const int status = ResolveClassId(options, config, &clsid))
        return status;
    if (const int status = LoadModule(config.modulePath, &loaded))
        return status;

    // The item and the application live on the heap with the tool's one reference each: the
    // last Release deletes them, so a reference the filter kept holds a live object.
    ComPtr<simulated::Item> item = simulated::Item::Create();
    ComPtr<simulated::Application> app = simulated::Application::Create();
    if (!item || !app)
        return Fail("out of memory for the item and the application");
    auto progress = std::make_shared<ProgressLines>(scan_system::StdoutIsTerminal());
    app->ShowMessages([progress](const simulated::ReceivedMessage& m) { progress->Show(m); });
    // With --app-stream file the application's stream writes the output under a temporary
    // name, renamed into place once the transfer succeeded and the file is closed whole.
    fs::path streamFile;
    std::unique_ptr<tools_common::PendingFile> pending;
    if (options.appStreamOnFile) {
        streamFile = tools_common::TemporaryNameBeside(outputTarget);
        pending = std::make_unique<tools_common::PendingFile>(streamFile.string());
        app->MakeStreamsWith([file = streamFile.string()](IStream** stream) {
            return tool_files::CreateFileWriteStream(file, stream);
        });
    }
    bool sent = false;
    int status = RunThroughFilter(options, input,
                                  {loaded, clsid, config, item.get(), app.get(), *progress}, &sent);
    if (status != 0 && !sent)
        return status;
    if (status == 0)
        status = SaveOutput(options, outputTarget, streamFile, *app.get());
    if (pending) {  // a failed transfer leaves no partial file behind
        if (status != 0 && app->LastStream())
            tool_files::CloseFileWriteStream(app->LastStream());
        if (status == 0)
            pending->Placed();
        pending.reset();
    }
    const HRESULT unload = loaded.canUnloadNow();
    std::printf("DllCanUnloadNow: %s\n", unload == S_OK ? "S_OK" : Code(unload).c_str());
    if (item->References() != 1 || app->References() != 1)
        status = Fail("the filter still holds references on the item or the application");
    if (unload != S_OK && status == 0)
        status = Fail("the module still has live objects");
    return status;
}
