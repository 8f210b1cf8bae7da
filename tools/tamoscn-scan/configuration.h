// Where the module reads its class id from, as tamoscn-scan finds, shows and (on request)
// writes it, and the class id the tool asks the module for.
#pragma once

#include <filesystem>
#include <string>

#include "platform/com_api.h"
#include "server/class_id_text.h"
#include "tools/tamoscn-scan/options.h"

// The module's package variant and its configuration file.
struct Configuration {
    std::filesystem::path modulePath;
    PackageVariant variant = PackageVariant::Network;
    std::wstring file;
    std::string fileText;  // for messages
};

// The module, its package variant and its configuration file (written first when asked),
// printed as the run's header; else 1, said why.
int ResolveConfiguration(const ScanOptions& options, const char* argv0, Configuration* config);

// The class id to request: the option's, or the one configured; else 1, said why.
int ResolveClassId(const ScanOptions& options, const Configuration& config, GUID* clsid);
