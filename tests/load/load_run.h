// Many service threads at once through one module. Each thread uses the module in one of
// three ways:
//   OwnFilter         one filter from the shared factory for all its jobs;
//   FilterPerJob      the shared factory, a new filter for every job;
//   ActivationPerJob  a whole activation for every job (DllGetClassObject, which reads the
//                     configuration, CreateInstance, the factory given back).
// Every output is compared with the same job run alone beforehand, and a watcher holding a
// filter of its own asks DllCanUnloadNow throughout: it must never answer S_OK meanwhile.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/load/filter_module.h"
#include "tests/load/job_session.h"
#include "tests/load/load_pages.h"

namespace load {

enum class Shape { OwnFilter, FilterPerJob, ActivationPerJob, Mixed };
const char* ShapeName(Shape shape);

struct LoadPlan {
    Shape shape = Shape::Mixed;  // Mixed: thread i takes shape i % 3
    int threads = 8;
    int jobsPerThread = 10;  // ignored when seconds > 0
    double seconds = 0;      // > 0: every thread runs jobs until this much time has passed
    bool watchUnload = true;
};

struct LoadReport {
    size_t jobs = 0;
    size_t mismatches = 0;        // outputs other than the job's run alone
    size_t problems = 0;          // jobs whose own checks failed (references, sizes)
    size_t unloadAnsweredOk = 0;  // DllCanUnloadNow's S_OK while the watcher's filter lived
    size_t unloadAsked = 0;
    std::vector<std::string> notes;  // the first few failures, readable
    double seconds = 0;
    bool Clean() const { return mismatches == 0 && problems == 0 && unloadAnsweredOk == 0; }
};

// The jobs and what each gives when run alone, single-threaded, through the module.
class JobSet {
  public:
    void Add(Job job) { jobs_.push_back(std::move(job)); }
    // Runs every job once on one filter and keeps its outcome; false with a reason when a
    // job fails on its own or fails its checks.
    bool RunAlone(const FilterModule& module, std::string* error);

    size_t size() const { return jobs_.size(); }
    const Job& job(size_t i) const { return jobs_[i]; }
    const JobOutcome& reference(size_t i) const { return references_[i]; }

  private:
    std::vector<Job> jobs_;
    std::vector<JobOutcome> references_;
};

// Every kind, kVariants of each.
JobSet MakeJobSet(LONG width, LONG height);
// The given kinds, `variants` of each.
JobSet MakeJobSet(LONG width, LONG height, const std::vector<const JobKind*>& kinds, int variants);

// Runs the plan: thread t takes jobs t, t + 1, ... of the set in turn (so that neighbours
// run different kinds at the same moment).
LoadReport RunLoad(const FilterModule& module, const JobSet& jobs, const LoadPlan& plan);

// A new filter from a whole activation (DllGetClassObject, CreateInstance, Release).
HRESULT ActivateFilter(const FilterModule& module, ComPtr<IWiaImageFilter>* filter);

}  // namespace load
