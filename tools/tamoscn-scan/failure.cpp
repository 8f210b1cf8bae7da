#include "tools/tamoscn-scan/failure.h"

#include <cstdio>

int Fail(const std::string& message) {
    std::fflush(stdout);  // what was said before the failure comes first
    std::fprintf(stderr, "tamoscn-scan: %s\n", message.c_str());
    return 1;
}
