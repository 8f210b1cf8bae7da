// One run through the filter: a filter from the module, initialised with the simulated item
// and application (tools/common/simulated_*), then a preview or an acquisition driven through
// it as the scanner's driver does.
#pragma once

#include "platform/wia_api.h"
#include "tools/common/simulated_app.h"
#include "tools/common/simulated_item.h"
#include "tools/tamoscn-scan/configuration.h"
#include "tools/tamoscn-scan/module_loading.h"
#include "tools/tamoscn-scan/options.h"
#include "tools/tamoscn-scan/progress_lines.h"
#include "tools/tamoscn-scan/scan_input.h"

// What the run goes through: the module and its configuration, the item and the application
// (each held by the tool with one reference), and the application's printed lines.
struct ScanParties {
    const LoadedModule& loaded;
    const GUID& clsid;
    const Configuration& config;
    simulated::Item* item;
    simulated::Application* app;
    ProgressLines& progress;
};

// The item's properties set from the options, then the run. 0, or 1 said why; `sent` tells
// whether the image went to the filter or the driver: a run that failed before that ends at
// once, without the unload checks.
int RunThroughFilter(const ScanOptions& options, const ScanInput& input, const ScanParties& parties,
                     bool* sent);
