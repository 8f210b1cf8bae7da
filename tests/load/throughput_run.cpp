// tamoscn-load throughput: jobs per second at each thread count against one thread, for each
// kind of job alone and then for all of them mixed. Every output is still compared with the
// job run alone, so that a fast wrong answer cannot pass for a fast one.
#include <cstdio>
#include <thread>

#include "tests/load/load_options.h"
#include "tests/support/test_printers.h"

namespace load {

namespace {

// One line of the table: a single kind, or all of them for the mixed line. The pointers are
// borrowed, so the kinds must outlive the rows.
struct Row {
    std::string name;
    std::vector<const JobKind*> kinds;
};

// Mean jobs per second over the repeats; false when a run was not clean.
bool MeasureCell(const FilterModule& module, const JobSet& jobs, const LoadOptions& options,
                 int threads, double* jobsPerSecond) {
    LoadPlan plan;
    plan.shape = options.shape;
    plan.threads = threads;
    plan.jobsPerThread = options.jobs;
    // A job count takes precedence over a time budget; with jobs set, the plan's seconds are zero.
    plan.seconds = options.jobs > 0 ? 0 : options.seconds;
    plan.watchUnload = false;  // a watcher would take a core from the workers
    double sum = 0;
    for (int r = 0; r < options.repeats; ++r) {
        // One unclean run gives up the whole cell: the remaining repeats are skipped and
        // *jobsPerSecond is left as it was.
        const LoadReport report = RunLoad(module, jobs, plan);
        if (!report.Clean()) {
            std::fprintf(stderr, "tamoscn-load: %zu mismatches, %zu failed checks at %d threads\n",
                         report.mismatches, report.problems, threads);
            for (const std::string& note : report.notes)
                std::fprintf(stderr, "  %s\n", note.c_str());
            return false;
        }
        // This averages the rates of the runs, not total jobs over total time: runs of 100 and 200
        // jobs per second give 150 whatever their lengths. A run that reports no time adds 0
        // instead of dividing by it.
        sum += report.seconds > 0 ? static_cast<double>(report.jobs) / report.seconds : 0;
    }
    *jobsPerSecond = sum / options.repeats;
    return true;
}

}  // namespace

int RunThroughput(const LoadOptions& given) {
    LoadOptions options = given;
    if (options.threads.empty())
        options.threads = {1, 8, 32};
    if (options.width == 0) {
        options.width = 850;
        options.height = 1100;
    }
    std::vector<Row> rows;
    std::vector<const JobKind*> all = options.kinds;
    if (all.empty()) {
        for (const JobKind& kind : JobKinds())
            all.push_back(&kind);
    }
    for (const JobKind* kind : all)
        rows.push_back({kind->name, {kind}});
    // With a single kind the mixed line would only repeat the one above it.
    if (all.size() > 1)
        rows.push_back({"mixed", all});

    FilterModule module;
    std::string error;
    if (!module.Open(&error)) {
        std::fprintf(stderr, "tamoscn-load: %s\n", error.c_str());
        return 1;
    }
    char budget[48];
    if (options.jobs > 0)
        std::snprintf(budget, sizeof budget, "%d jobs per thread", options.jobs);
    else
        std::snprintf(budget, sizeof budget, "%.2f s", options.seconds);
    std::printf("throughput: pages of about %ldx%ld, %s, %s per cell (mean of %d), %u cores\n",
                static_cast<long>(options.width), static_cast<long>(options.height),
                ShapeName(options.shape), budget, options.repeats,
                std::thread::hardware_concurrency());
    std::printf("%-16s", "kind");
    for (int threads : options.threads)
        std::printf(" %10s %-8s", (std::to_string(threads) + " thr/s").c_str(), "x1");
    std::printf("  ms/job(1st)\n");
    std::fflush(stdout);

    int status = 0;
    for (const Row& row : rows) {
        JobSet jobs = MakeJobSet(options.width, options.height, row.kinds, options.variants);
        // The references are made here, before the row's cells, so running the jobs alone is not
        // part of any measured run. A failure here ends the whole command, while a failed cell
        // further down only marks the status.
        if (!jobs.RunAlone(module, &error)) {
            std::fprintf(stderr, "tamoscn-load: %s\n", error.c_str());
            return 1;
        }
        std::printf("%-16s", row.name.c_str());
        double first = 0;
        for (int threads : options.threads) {
            double rate = 0;
            // The other thread counts and rows are still measured after a failed cell, but the
            // exit status stays 1.
            if (!MeasureCell(module, jobs, options, threads, &rate)) {
                status = 1;
                std::printf(" %10s %-8s", "failed", "");
                continue;
            }
            // The base is the row's first cell with a rate, so it means one thread only when the
            // list starts with 1. From 120 jobs per second at 1 thread to 900 at 8, the ratio
            // 7.500000 is cut to five characters and printed as 7.500x.
            if (first == 0)
                first = rate;
            std::printf(" %10.1f %-8s", rate,
                        (std::to_string(first > 0 ? rate / first : 0).substr(0, 5) + "x").c_str());
            std::fflush(stdout);
        }
        // Derived from the base rate: 125 jobs per second give 8.0 ms. If the base cell ran
        // several threads, this is the time between finished jobs, not the length of one. It is 0
        // when no cell gave a rate.
        std::printf("  %.1f\n", first > 0 ? 1000.0 / first : 0);
    }
    // Asked after the last row, when no load is running. S_FALSE is a success code, so only a
    // comparison with S_OK catches a module still in use.
    const HRESULT unload = module.CanUnloadNow();
    if (unload != S_OK) {
        std::fprintf(stderr, "tamoscn-load: DllCanUnloadNow answered %s at the end\n",
                     test_printers::HResultText(unload).c_str());
        status = 1;
    }
    return status;
}

}  // namespace load
