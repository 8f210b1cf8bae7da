// One filter object used for job after job, as a service thread uses it: every job gets
// a new item and application (the WIA test doubles), so that each job's references can be
// counted once the filter lets them go. Never uses GoogleTest's assertions, so that it
// runs on any thread and in the soak and throughput programs alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/wia_api.h"
#include "tests/doubles/fake_app_callback.h"
#include "tests/doubles/fake_item.h"
#include "tests/load/load_pages.h"

namespace load {

struct JobOutcome {
    HRESULT hr = E_FAIL;            // the first failing call of the job, else S_OK
    std::vector<uint8_t> received;  // what the application's stream holds
    ULONG64 told = 0;               // acquisitions: the size the last message reported
    std::string problem;            // empty when every check of the job passed
};

// Whether `outcome` is `reference` (same result, bytes and reported size); otherwise a
// readable description of the first difference.
std::string CompareOutcomes(const JobOutcome& outcome, const JobOutcome& reference);

class JobSession {
  public:
    explicit JobSession(ComPtr<IWiaImageFilter> filter);
    ~JobSession();
    JobSession(const JobSession&) = delete;
    JobSession& operator=(const JobSession&) = delete;

    // Initialises the filter with new doubles and runs the job: an acquisition through the
    // driver double (64 KiB bands) or a preview. Checks that the application was told the
    // size of what it received, that no stream is held beyond the application's own
    // reference, and that the previous job's doubles hold only their own reference.
    JobOutcome Run(const Job& job);

    // Gives the filter back and checks that the last job's doubles hold only their own
    // reference; returns what was wrong, or an empty text.
    std::string Close();

  private:
    std::string CheckDoublesReleased();

    ComPtr<IWiaImageFilter> filter_;
    ComPtr<FakeItem> item_;
    ComPtr<FakeAppCallback> app_;
};

}  // namespace load
