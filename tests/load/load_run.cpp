/*
 * Runs a set of jobs on many threads through one filter module and reports every output that
 * differs from a reference. The order matters: a JobSet is filled, RunAlone records one reference
 * outcome per job on a single thread, and only then may RunLoad start its workers, which read the
 * set without a lock. Each Worker keeps its own counts and adds them to the SharedReport when it
 * ends, while failure texts go there at once. RunLoad joins all its threads before it reads the
 * report or gives back the factory and the watcher's filter.
 */
#include "tests/load/load_run.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "tests/support/test_printers.h"

namespace load {

namespace {

using Clock = std::chrono::steady_clock;

// Later failures are still counted but lose their text, so that a run in which every job fails
// stays readable.
constexpr size_t kMostNotes = 8;

// Gives for example "grey8/2". The job must have its kind set.
std::string JobName(const Job& job) {
    return std::string(job.kind->name) + "/" + std::to_string(job.variant);
}

// What the threads add to the report, under one lock (taken once per failure and once per
// thread at its end, never per job).
class SharedReport {
  public:
    void Note(const std::string& text) {
        std::lock_guard<std::mutex> hold(lock_);
        if (report_.notes.size() < kMostNotes)
            report_.notes.push_back(text);
    }
    void AddCounts(size_t jobs, size_t mismatches, size_t problems) {
        std::lock_guard<std::mutex> hold(lock_);
        report_.jobs += jobs;
        report_.mismatches += mismatches;
        report_.problems += problems;
    }
    // Moves the report out without the lock, so it may be called only once no other thread uses
    // the object. RunLoad calls it before starting threads or after joining them.
    LoadReport Take() { return std::move(report_); }

  private:
    std::mutex lock_;
    LoadReport report_;
};

// The work of one thread. It only borrows the module, jobs, factory and report, which must outlive
// it; RunLoad ensures that by joining. Its counters need no lock because no other thread sees
// them.
class Worker {
  public:
    Worker(const FilterModule& module, const JobSet& jobs, IClassFactory* factory,
           SharedReport* report, int index)
        : module_(module), jobs_(jobs), factory_(factory), report_(report), index_(index) {}

    // `timed` selects the limit: the deadline when true, `jobCount` when false. Every way out must
    // pass through Finish once, or the thread's counts are missing from the report.
    void Run(Shape shape, int jobCount, Clock::time_point deadline, bool timed) {
        // Stays null for the two shapes that take a new filter per job; the loop tells the cases
        // apart by it.
        std::unique_ptr<JobSession> own;
        if (shape == Shape::OwnFilter) {
            ComPtr<IWiaImageFilter> filter;
            const HRESULT hr = NewFilter(&filter);
            if (FAILED(hr)) {
                // Without its filter the thread can run nothing, so it reports one problem and no
                // jobs.
                Fail("no filter for the thread: " + test_printers::HResultText(hr));
                return Finish();
            }
            own.reset(new JobSession(std::move(filter)));
        }
        // The clock is read only between jobs, so a job begun before the deadline is finished
        // after it.
        for (int n = 0; timed ? Clock::now() < deadline : n < jobCount; ++n) {
            // Thread 3 with a set of 27 jobs starts at job 3, reaches job 26 at n = 23 and goes on
            // with job 0. The set must not be empty, as its size is the divisor.
            const size_t at = (static_cast<size_t>(index_) + static_cast<size_t>(n)) % jobs_.size();
            if (own) {
                Check(at, own->Run(jobs_.job(at)));
                continue;
            }
            ComPtr<IWiaImageFilter> filter;
            const HRESULT hr = shape == Shape::ActivationPerJob ? ActivateFilter(module_, &filter)
                                                                : NewFilter(&filter);
            if (FAILED(hr)) {
                Fail("no filter for job " + JobName(jobs_.job(at)) + ": " +
                     test_printers::HResultText(hr));
                // A job that got no filter still counts as done, which keeps the total at threads
                // times jobs per thread, the number the load test expects.
                ++jobs_done_;
                continue;
            }
            JobSession session(std::move(filter));
            Check(at, session.Run(jobs_.job(at)));
            // Closing explicitly returns the result of the final reference check as a text that
            // can be reported, which a destructor could not do.
            const std::string closed = session.Close();
            if (!closed.empty())
                Fail(JobName(jobs_.job(at)) + ": " + closed);
        }
        // Within a session each Run checks the doubles of the job before it, so the last job's are
        // checked only here.
        if (own) {
            const std::string closed = own->Close();
            if (!closed.empty())
                Fail("thread " + std::to_string(index_) + ": " + closed);
        }
        Finish();
    }

  private:
    // Workers call this on the one shared factory at the same time, with no lock: creating filters
    // concurrently is part of the load.
    HRESULT NewFilter(ComPtr<IWiaImageFilter>* filter) {
        return factory_->CreateInstance(nullptr, IID_IWiaImageFilter, filter->put_void());
    }

    // Output and the job's own checks are judged separately, so one job can add both a mismatch
    // and a problem. The same index selects job and reference, which requires that RunAlone has
    // succeeded for the set.
    void Check(size_t at, const JobOutcome& outcome) {
        ++jobs_done_;
        const std::string difference = CompareOutcomes(outcome, jobs_.reference(at));
        if (!difference.empty()) {
            ++mismatches_;
            report_->Note(JobName(jobs_.job(at)) + " on thread " + std::to_string(index_) + ": " +
                          difference);
        }
        if (!outcome.problem.empty())
            Fail(JobName(jobs_.job(at)) + " on thread " + std::to_string(index_) + ": " +
                 outcome.problem);
    }

    void Fail(const std::string& text) {
        ++problems_;
        report_->Note(text);
    }

    void Finish() { report_->AddCounts(jobs_done_, mismatches_, problems_); }

    const FilterModule& module_;
    const JobSet& jobs_;
    IClassFactory* factory_;
    SharedReport* report_;
    int index_;
    size_t jobs_done_ = 0;
    size_t mismatches_ = 0;
    size_t problems_ = 0;
};

}  // namespace

// These names are also what --shape accepts, since the option parser compares with them.
const char* ShapeName(Shape shape) {
    switch (shape) {
        case Shape::OwnFilter:
            return "OwnFilter";
        case Shape::FilterPerJob:
            return "FilterPerJob";
        case Shape::ActivationPerJob:
            return "ActivationPerJob";
        case Shape::Mixed:
            return "Mixed";
    }
    return "?";
}

// The factory is released on return while the filter lives on. If no factory is obtained,
// `*filter` is left alone.
HRESULT ActivateFilter(const FilterModule& module, ComPtr<IWiaImageFilter>* filter) {
    ComPtr<IClassFactory> factory;
    const HRESULT hr = module.GetClassObject(IID_IClassFactory, factory.put_void());
    if (FAILED(hr))
        return hr;
    return factory->CreateInstance(nullptr, IID_IWiaImageFilter, filter->put_void());
}

// Outcomes are appended in job order, so that reference i belongs to job i. A failure stops at
// once and leaves fewer references than jobs; the set must not be used for a load run then.
bool JobSet::RunAlone(const FilterModule& module, std::string* error) {
    references_.clear();
    ComPtr<IWiaImageFilter> filter;
    const HRESULT hr = ActivateFilter(module, &filter);
    if (FAILED(hr)) {
        *error = "no filter: " + test_printers::HResultText(hr);
        return false;
    }
    JobSession session(std::move(filter));
    for (const Job& job : jobs_) {
        references_.push_back(session.Run(job));
        const JobOutcome& alone = references_.back();
        if (FAILED(alone.hr) || !alone.problem.empty()) {
            *error = JobName(job) + " alone: " + test_printers::HResultText(alone.hr) + " " +
                     alone.problem;
            return false;
        }
        // A pass-through image arrives as sent; every other job gives a new bitmap file.
        const bool neutral = job.brightness == 0 && job.contrast == 0;
        // There is nothing to compare an adjusted image with yet, so only its length and its "BM"
        // signature are tested. This keeps an empty or foreign output from becoming the reference
        // that later runs are measured by.
        const bool bitmap =
            alone.received.size() > 54 && alone.received[0] == 'B' && alone.received[1] == 'M';
        if (neutral ? alone.received != job.file : !bitmap) {
            *error = JobName(job) + " alone: the application received " +
                     std::to_string(alone.received.size()) + " bytes that are not the " +
                     (neutral ? "driver's file" : "adjusted bitmap file");
            return false;
        }
    }
    // Covers the last job, whose references no further Run would check.
    const std::string closed = session.Close();
    if (!closed.empty()) {
        *error = closed;
        return false;
    }
    return true;
}

// With kinds grey8 and rgb24 and two variants the order is grey8/0, rgb24/0, grey8/1, rgb24/1.
JobSet MakeJobSet(LONG width, LONG height, const std::vector<const JobKind*>& kinds, int variants) {
    JobSet set;
    // Variant-major, so that consecutive jobs are of different kinds.
    for (int variant = 0; variant < variants; ++variant) {
        for (const JobKind* kind : kinds)
            set.Add(MakeJob(*kind, variant, width, height));
    }
    return set;
}

JobSet MakeJobSet(LONG width, LONG height) {
    std::vector<const JobKind*> kinds;
    // Taking addresses is fine because JobKinds returns a reference to its static table, not a
    // copy.
    for (const JobKind& kind : JobKinds())
        kinds.push_back(&kind);
    return MakeJobSet(width, height, kinds, kVariants);
}

LoadReport RunLoad(const FilterModule& module, const JobSet& jobs, const LoadPlan& plan) {
    SharedReport shared;
    ComPtr<IClassFactory> factory;
    HRESULT hr = module.GetClassObject(IID_IClassFactory, factory.put_void());
    if (FAILED(hr)) {
        shared.Note("no class factory: " + test_printers::HResultText(hr));
        // Counting one problem makes Clean() false although no job ran.
        shared.AddCounts(0, 0, 1);
        return shared.Take();
    }

    // The watcher's filter lives from before the first job to after the last.
    ComPtr<IWiaImageFilter> watched;
    // Tells the watcher to stop. The two counters beside it are written by the watcher and read
    // here only after it has been joined.
    std::atomic<bool> done{false};
    std::atomic<size_t> asked{0};
    std::atomic<size_t> answeredOk{0};
    std::thread watcher;
    if (plan.watchUnload) {
        // Created before the watcher thread starts, so that a filter is alive at its first
        // question. If this fails, the load still runs, but with a problem counted and no
        // questions asked.
        hr = factory->CreateInstance(nullptr, IID_IWiaImageFilter, watched.put_void());
        if (FAILED(hr)) {
            shared.Note("no filter for the watcher: " + test_printers::HResultText(hr));
            shared.AddCounts(0, 0, 1);
        } else {
            watcher = std::thread([&] {
                while (!done.load()) {
                    ++asked;
                    if (module.CanUnloadNow() == S_OK)
                        ++answeredOk;
                    std::this_thread::yield();
                }
            });
        }
    }

    const Clock::time_point start = Clock::now();
    const auto budget =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(plan.seconds));
    // One deadline for all threads, fixed before the first is started, so the time spent starting
    // threads counts against it.
    const Clock::time_point deadline = start + budget;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(plan.threads));
    for (int t = 0; t < plan.threads; ++t) {
        // Relies on the first three enumerators being the real shapes, in order: thread 4 gets
        // value 1, FilterPerJob. Reordering Shape changes the mixture.
        const Shape shape = plan.shape == Shape::Mixed ? static_cast<Shape>(t % 3) : plan.shape;
        // `t` and `shape` are copied because they change or end with each pass of the loop, before
        // the thread may have read them. The rest is captured by reference and lives until the
        // joins below.
        threads.emplace_back([&, t, shape] {
            Worker(module, jobs, factory.get(), &shared, t)
                .Run(shape, plan.jobsPerThread, deadline, plan.seconds > 0);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Taken after the joins, so it includes jobs that ran past the deadline and can exceed the
    // planned seconds.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    // The watcher must be stopped and joined before its filter is released. Otherwise it could ask
    // once more with nothing alive and count a rightful S_OK as a failure.
    done = true;
    if (watcher.joinable())
        watcher.join();
    watched.reset();
    // With the last references of this run given back, the caller can expect the module to be
    // unloadable, as the load test does after each test.
    factory.reset();

    LoadReport report = shared.Take();
    report.seconds = seconds;
    report.unloadAsked = asked.load();
    report.unloadAnsweredOk = answeredOk.load();
    return report;
}

}  // namespace load
