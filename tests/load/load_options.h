// The command line of tamoscn-load (load_main.cpp prints the usage).
#pragma once

#include <string>
#include <vector>

#include "tests/load/load_pages.h"
#include "tests/load/load_run.h"

namespace load {

struct LoadOptions {
    std::string mode;                   // "soak", "throughput" or "control"
    std::vector<int> threads;           // empty: the mode's default
    double seconds = 1.0;               // throughput and control: per measurement
    int repeats = 3;                    // measurements averaged per cell
    int jobs = 0;                       // throughput: jobs per thread instead of seconds
    std::vector<const JobKind*> kinds;  // empty: the mode's default
    Shape shape = Shape::Mixed;
    LONG width = 0;  // 0: the mode's default page
    LONG height = 0;
    int variants = kVariants;
    int pages = 2000;       // soak: acquisitions
    int previewEvery = 10;  // soak: a preview after every n-th acquisition (0: none)
    int every = 100;        // soak: report after every n-th acquisition
};

// Parses argv[1..]; false with a message for anything it does not know.
bool ParseLoadOptions(int argc, char** argv, LoadOptions* options, std::string* error);

int RunSoak(const LoadOptions& options);
int RunThroughput(const LoadOptions& options);
int RunStreamWriteControl(const LoadOptions& options);

}  // namespace load
