// --version, the same in every tool: the tool's name and the version of the build, with the
// commit it was made from (tamoscn_version.h, which the build generates).
#pragma once

#include <cstring>
#include <string>

#include "tamoscn_version.h"

// True when any argument is --version.
inline bool VersionRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0)
            return true;
    }
    return false;
}

// "tamoscn-adjust 1.0.0+g0123456789\n"
inline std::string VersionLine(const char* tool) {
    return std::string(tool) + " " + TAMOSCN_VERSION_STRING + "\n";
}
