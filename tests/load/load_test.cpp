// The load test: many threads at once through one module (in the Windows build the real
// DLL under Wine), every kind of page and preview, each output compared byte for byte with
// the same job run alone; at the end every reference is given back and the module can be
// unloaded. Small by default (seconds); bigger runs:
//   tamoscn_load_tests --load-threads=32 --load-jobs=200 --load-page=850x1100
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "tests/load/load_run.h"
#include "tests/support/test_printers.h"

namespace {

struct LoadSize {
    int threads = 8;
    int jobsPerThread = 12;
    LONG width = 97;
    LONG height = 65;
};
LoadSize g_size;

// The module, loaded once for the whole program and opened again by no test.
class LoadTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        module_ = new load::FilterModule;
        std::string error;
        if (!module_->Open(&error)) {
            openError_ = new std::string(error);
            return;
        }
        jobs_ = new load::JobSet(load::MakeJobSet(g_size.width, g_size.height));
        if (!jobs_->RunAlone(*module_, &error))
            openError_ = new std::string(error);
    }
    static void TearDownTestSuite() {
        delete jobs_;
        jobs_ = nullptr;
        if (module_) {
            EXPECT_HR_EQ(module_->CanUnloadNow(), S_OK) << "a filter or factory is still alive";
        }
        delete module_;
        module_ = nullptr;
        delete openError_;
        openError_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(openError_, nullptr) << *openError_; }
    void TearDown() override {
        // Nothing of the test is alive any more.
        EXPECT_HR_EQ(module_->CanUnloadNow(), S_OK);
    }

    static void ExpectClean(const load::LoadReport& report, size_t expectedJobs) {
        EXPECT_EQ(report.jobs, expectedJobs);
        EXPECT_EQ(report.mismatches, 0u) << "outputs that differ from the job run alone";
        EXPECT_EQ(report.problems, 0u) << "jobs that failed their own checks";
        EXPECT_EQ(report.unloadAnsweredOk, 0u)
            << "DllCanUnloadNow answered S_OK while a filter was alive (of " << report.unloadAsked
            << " questions)";
        for (const std::string& note : report.notes)
            ADD_FAILURE() << note;
    }

    static load::FilterModule* module_;
    static load::JobSet* jobs_;
    static std::string* openError_;
};

load::FilterModule* LoadTest::module_ = nullptr;
load::JobSet* LoadTest::jobs_ = nullptr;
std::string* LoadTest::openError_ = nullptr;

struct ShapeCase {
    const char* name;
    load::Shape shape;
};

void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.name << " (shape " << load::ShapeName(c.shape) << ")";
}

class LoadShapeTest : public LoadTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(LoadShapeTest, EveryOutputIsTheJobRunAlone) {
    load::LoadPlan plan;
    plan.shape = GetParam().shape;
    plan.threads = g_size.threads;
    plan.jobsPerThread = g_size.jobsPerThread;
    const load::LoadReport report = load::RunLoad(*module_, *jobs_, plan);
    ExpectClean(report, static_cast<size_t>(plan.threads) * plan.jobsPerThread);
    std::printf(
        "[   load   ] %s: %zu jobs on %d threads in %.2f s, DllCanUnloadNow asked %zu times\n",
        GetParam().name, report.jobs, plan.threads, report.seconds, report.unloadAsked);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LoadShapeTest,
                         ::testing::Values(ShapeCase{"OwnFilter", load::Shape::OwnFilter},
                                           ShapeCase{"FilterPerJob", load::Shape::FilterPerJob},
                                           ShapeCase{"ActivationPerJob",
                                                     load::Shape::ActivationPerJob},
                                           ShapeCase{"Mixed", load::Shape::Mixed}),
                         test_printers::CaseName());

// The service may hand one filter from thread to thread between jobs: each job on another
// thread than the one before, never two at once.
TEST_F(LoadTest, OneFilterHandedFromThreadToThread) {
    ComPtr<IWiaImageFilter> filter;
    ASSERT_HR_EQ(load::ActivateFilter(*module_, &filter), S_OK);
    load::JobSession session(std::move(filter));
    for (size_t i = 0; i < jobs_->size(); ++i) {
        load::JobOutcome outcome;
        std::thread([&] { outcome = session.Run(jobs_->job(i)); }).join();
        EXPECT_EQ(load::CompareOutcomes(outcome, jobs_->reference(i)), "")
            << jobs_->job(i).kind->name << "/" << jobs_->job(i).variant;
        EXPECT_EQ(outcome.problem, "") << jobs_->job(i).kind->name;
    }
    EXPECT_EQ(session.Close(), "");
}

// --load-NAME=VALUE options, taken out of the arguments before GoogleTest sees them.
bool ParseLoadOption(const char* argument) {
    const auto value = [&](const char* prefix) -> const char* {
        const size_t length = std::strlen(prefix);
        return std::strncmp(argument, prefix, length) == 0 ? argument + length : nullptr;
    };
    if (const char* text = value("--load-threads=")) {
        g_size.threads = std::atoi(text);
        return g_size.threads > 0;
    }
    if (const char* text = value("--load-jobs=")) {
        g_size.jobsPerThread = std::atoi(text);
        return g_size.jobsPerThread > 0;
    }
    if (const char* text = value("--load-page=")) {
        long width = 0, height = 0;
        if (std::sscanf(text, "%ldx%ld", &width, &height) != 2 || width < 8 || height < 8)
            return false;
        g_size.width = width;
        g_size.height = height;
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--load-", 7) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        if (!ParseLoadOption(argv[i])) {
            std::fprintf(stderr,
                         "tamoscn_load_tests: bad option '%s'\n"
                         "options: --load-threads=N (default 8) --load-jobs=N per thread "
                         "(default 12) --load-page=WxH (default 97x65), and GoogleTest's own\n",
                         argv[i]);
            return 2;
        }
    }
    argc = kept;
    ::testing::InitGoogleTest(&argc, argv);
    std::printf("[   load   ] %d threads, %d jobs each, pages of about %ldx%ld pixels\n",
                g_size.threads, g_size.jobsPerThread, static_cast<long>(g_size.width),
                static_cast<long>(g_size.height));
    return RUN_ALL_TESTS();
}
