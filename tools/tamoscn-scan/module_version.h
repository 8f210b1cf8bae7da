// What a module file says about its own version, for tamoscn-scan's --version and its run
// header: on Windows the version resource; on the host the version text the shared object
// carries (it has no resources).
#pragma once

#include <filesystem>
#include <string>

// "file version 1.0.0.0, product version 1.0.0+g0123456789" (Windows) or
// "1.0.0+g0123456789 (...)" (host), or a sentence saying what is missing.
std::string ModuleVersionText(const std::filesystem::path& module);

// Lets the module's trace lines be seen: on the host sets TAMOSCN_HOST_TRACE (unless the
// caller set it, e.g. to 0) and line-buffers standard output so that the lines appear under
// the step they belong to. On Windows the lines go to the debugger (Wine: WINEDEBUG=warn+seh).
void ShowModuleTrace();
