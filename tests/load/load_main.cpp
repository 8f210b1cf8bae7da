// tamoscn-load: long and wide runs through the filter module (in the Windows build the real
// DLL under Wine) that do not belong in the default test run.
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/load/load_options.h"

namespace {

// The defaults named here repeat by hand what the initialisers of LoadOptions hold (2000 pages, a
// preview every 10, a report every 100, 3 repeats, 1 second, 3 variants), so change both together.
// Thread counts, kinds and page size are different: LoadOptions leaves them empty or 0, which
// stands for the mode's own default.
const char kUsage[] =
    "Usage: tamoscn-load MODE [options]\n"
    "\n"
    "Modes:\n"
    "  soak        acquisitions one after another on one filter, grey and colour alternating,\n"
    "              with a preview after every n-th; every output compared with the same job\n"
    "              run alone; live memory and handles reported at intervals.\n"
    "              Defaults: --pages 2000 --page 1700x2200 --preview-every 10 --every 100\n"
    "  throughput  jobs per second at each thread count, for each kind of job alone and for\n"
    "              all kinds mixed, against one thread (mean of --repeats runs).\n"
    "              Defaults: --threads 1,8,32 --seconds 1 --repeats 3 --page 850x1100\n"
    "  control     no module: 1,000 writes of 1 KB into a pre-sized CreateStreamOnHGlobal\n"
    "              stream against one write of 1 MB, streams per second at each thread count.\n"
    "              Defaults: --threads 1,32 --seconds 1 --repeats 3\n"
    "\n"
    "Options:\n"
    "  --threads N[,N...]   thread counts\n"
    "  --seconds S          time per measurement\n"
    "  --repeats N          measurements per cell\n"
    "  --jobs N             throughput: N jobs per thread instead of a time\n"
    "  --kinds K[,K...]     job kinds (grey8 rgb24 rgb32 rgb16 mono1 pass24 grey8-preview\n"
    "                       rgb24-preview mono1-preview)\n"
    "  --shape S            throughput: OwnFilter, FilterPerJob, ActivationPerJob or Mixed\n"
    "                       (default: thread i takes the i % 3-th of the first three)\n"
    "  --page WxH           page size in pixels\n"
    "  --variants N         throughput: variants of each kind (default 3)\n"
    "  --pages N            soak: acquisitions\n"
    "  --preview-every N    soak: a preview after every N-th acquisition (0: none)\n"
    "  --every N            soak: report after every N-th acquisition\n"
    "\n"
    "Exit status: 0 when every output matched and every reference was given back, 1 when\n"
    "not, 2 for bad usage.\n";

}  // namespace

// Settles help and bad usage itself and otherwise returns the chosen mode's result as the exit
// status.
int main(int argc, char** argv) {
    // Help has to be caught before parsing, because the parser takes argv[1] as the mode and would
    // refuse "--help" as an unknown one. It counts only as the first argument.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    load::LoadOptions options;
    std::string error;
    // After a failure `options` may be half filled, so nothing but the message is used.
    if (!load::ParseLoadOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "tamoscn-load: %s (see --help)\n", error.c_str());
        return 2;
    }
    // The parser has accepted the mode by now, so plain comparisons are enough.
    if (options.mode == "soak")
        return load::RunSoak(options);
    if (options.mode == "throughput")
        return load::RunThroughput(options);
    // Only "control" is left here. A mode added to the parser also needs a branch above, or it
    // would run this one.
    return load::RunStreamWriteControl(options);
}
