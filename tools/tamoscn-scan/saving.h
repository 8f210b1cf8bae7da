// Saving what the application received as OUTPUT, as an application saving its scan would.
#pragma once

#include <filesystem>
#include <string>

#include "tools/common/simulated_app.h"
#include "tools/tamoscn-scan/options.h"

// The application's latest stream saved as OUTPUT: its file stream (on `streamFile`, with
// --app-stream file) closed and renamed over `target` (the file OUTPUT leads to), or its memory
// stream written out; the run's "saved" line printed. Else 1, said why.
int SaveOutput(const ScanOptions& options, const std::string& target,
               const std::filesystem::path& streamFile, const simulated::Application& app);
