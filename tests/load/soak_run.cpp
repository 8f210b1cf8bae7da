// tamoscn-load soak: acquisitions one after another on one filter, grey and colour
// alternating, a preview after every n-th, each output compared with the same job run alone.
// Live memory and handles are reported at intervals, and the growth from the first report
// after warming up to the last is given per acquisition.
#include <chrono>
#include <cstdio>

#include "tests/load/load_options.h"
#include "tests/load/process_counters.h"
#include "tests/support/test_printers.h"

namespace load {

namespace {

using Clock = std::chrono::steady_clock;

// The column widths repeat those of the header line in RunSoak, so the two formats must change
// together. The flush makes each report appear at once even when the output goes to a pipe or a
// file, where a long run would otherwise stay silent.
void PrintCounters(int pages, int previews, double seconds, const ProcessCounters& counters) {
    std::printf(
        "%7d %8d %9.1f %16lld %14lld %9lld %9lld\n", pages, previews, seconds,
        static_cast<long long>(counters.liveBytes), static_cast<long long>(counters.residentBytes),
        static_cast<long long>(counters.handles), static_cast<long long>(counters.gdiObjects));
    std::fflush(stdout);
}

}  // namespace

int RunSoak(const LoadOptions& given) {
    LoadOptions options = given;
    // A width of 0 means no size was chosen, and the height is then replaced as well.
    if (options.width == 0) {
        options.width = 1700;
        options.height = 2200;
    }
    // The order here fixes the job indices used below: 0 and 1 are the acquisitions, 2 and 3 their
    // previews. Reordering the list given to MakeJobSet would make the loop run the wrong kinds.
    const JobKind* acquisitions[] = {FindJobKind("grey8"), FindJobKind("rgb24")};
    const JobKind* previews[] = {FindJobKind("grey8-preview"), FindJobKind("rgb24-preview")};
    JobSet jobs = MakeJobSet(options.width, options.height,
                             {acquisitions[0], acquisitions[1], previews[0], previews[1]}, 1);

    FilterModule module;
    std::string error;
    // RunAlone is reached only when the module opened. It has to come before the soak, which
    // compares each outcome with the references of these jobs.
    if (!module.Open(&error) || !jobs.RunAlone(module, &error)) {
        std::fprintf(stderr, "tamoscn-load: %s\n", error.c_str());
        return 1;
    }

    ComPtr<IWiaImageFilter> filter;
    const HRESULT hr = ActivateFilter(module, &filter);
    if (FAILED(hr)) {
        std::fprintf(stderr, "tamoscn-load: no filter: %s\n",
                     test_printers::HResultText(hr).c_str());
        return 1;
    }
    std::printf(
        "soak: %d acquisitions of %ldx%ld (grey8 and rgb24 alternating), a preview after "
        "every %d-th\n",
        options.pages, static_cast<long>(options.width), static_cast<long>(options.height),
        options.previewEvery);
    std::printf("%7s %8s %9s %16s %14s %9s %9s\n", "pages", "previews", "seconds", LiveBytesName(),
                "resident", HandlesName(), GdiObjectsName());
    const Clock::time_point start = Clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // This line shows the state before any job. It is not the base for growth, because the first
    // jobs may allocate things that stay for good.
    PrintCounters(0, 0, 0, ReadProcessCounters());

    // One session serves the whole run, so whatever a job leaves behind in the filter piles up and
    // shows in the counters.
    JobSession session(std::move(filter));
    int failures = 0;
    int previewCount = 0;
    ProcessCounters warm;  // at the first report after page 0
    int warmPage = 0;
    // A difference from the reference is reported ahead of the job's own problem, and either
    // counts as one failure. The increment stands before the limit in the condition, so failures
    // after the eighth are still counted, only not printed.
    const auto run = [&](size_t index) {
        const JobOutcome outcome = session.Run(jobs.job(index));
        std::string difference = CompareOutcomes(outcome, jobs.reference(index));
        if (difference.empty())
            difference = outcome.problem;
        if (!difference.empty() && ++failures <= 8)
            std::fprintf(stderr, "tamoscn-load: %s: %s\n", jobs.job(index).kind->name,
                         difference.c_str());
    };
    for (int page = 1; page <= options.pages; ++page) {
        run(static_cast<size_t>((page - 1) % 2));  // grey8, rgb24, grey8, ...
        // Testing previewEvery first lets 0 switch previews off without a division by zero.
        // Previews alternate by their own counter, not by page: with previewEvery 2 they fall on
        // pages 2, 4, 6, all rgb24, yet still run as grey, colour, grey.
        if (options.previewEvery > 0 && page % options.previewEvery == 0) {
            run(2 + static_cast<size_t>(previewCount % 2));
            ++previewCount;
        }
        // The last page is reported even off the interval: with every 100 and 250 pages, reports
        // come at 100, 200 and 250. Growth is then taken from 100 to 250 and divided by 150.
        if (page % options.every == 0 || page == options.pages) {
            const ProcessCounters now = ReadProcessCounters();
            PrintCounters(page, previewCount, elapsed(), now);
            // When the first report is also the last, only the base is set and no growth line is
            // printed, so perPage never divides by zero.
            if (warmPage == 0) {
                warm = now;
                warmPage = page;
            } else if (page == options.pages) {
                const auto perPage = [&](int64_t before, int64_t after) {
                    return static_cast<double>(after - before) /
                           static_cast<double>(page - warmPage);
                };
                std::printf(
                    "from page %d to %d, per acquisition: %s %+.1f bytes, resident %+.1f "
                    "bytes; %s %+lld, %s %+lld in all\n",
                    warmPage, page, LiveBytesName(), perPage(warm.liveBytes, now.liveBytes),
                    perPage(warm.residentBytes, now.residentBytes), HandlesName(),
                    static_cast<long long>(now.handles - warm.handles), GdiObjectsName(),
                    static_cast<long long>(now.gdiObjects - warm.gdiObjects));
            }
        }
    }
    // The session must be closed before the module is asked whether it can unload, since a filter
    // still held would keep it in use.
    const std::string closed = session.Close();
    if (!closed.empty()) {
        std::fprintf(stderr, "tamoscn-load: %s\n", closed.c_str());
        ++failures;
    }
    const HRESULT unload = module.CanUnloadNow();
    std::printf("%d acquisitions and %d previews in %.1f s, %d failed; DllCanUnloadNow: %s\n",
                options.pages, previewCount, elapsed(), failures,
                test_printers::HResultText(unload).c_str());
    // DllCanUnloadNow answers S_FALSE while objects are alive, and that is a success code, hence
    // the comparison with S_OK itself. Memory and handle growth is only printed and does not
    // affect the result.
    return failures == 0 && unload == S_OK ? 0 : 1;
}

}  // namespace load
