// Host only: what the colour path's host tests share around each run: the seam disarmed, the
// live memory at the start, and the check that a run left nothing alive.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/com_ptr.h"
#include "platform/host/fault_injection.h"
#include "tests/support/host_seam_fixtures.h"

namespace colour_tests {

class ColourHostFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        host_faults::Reset();
        baseline_ = host_faults::LiveBytes();
    }
    void TearDown() override { host_faults::Reset(); }

    // Releases the output stream first: streams count in the live memory too.
    void ExpectNothingAlive(const std::string& where) {
        out_.reset();
        SCOPED_TRACE(where);
        ExpectNoGdiplusObjectsLive();
        EXPECT_EQ(host_faults::LiveBytes(), baseline_);
    }

    ComPtr<IStream> out_;  // the last run's destination
    ULONG64 size_ = 0;     // the size it told
    size_t baseline_ = 0;
};

}  // namespace colour_tests
