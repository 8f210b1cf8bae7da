// Host only: the set-up and the final checks of tests that arm the host's fault seam or count
// what the host stand-ins hold alive.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "platform/gdiplus_api.h"
#include "platform/host/fault_injection.h"
#include "platform/host/gdiplus_host.h"

// Every GDI+ start-up shut down; no image, graphics, image attributes, pixel lock or GdipAlloc
// block alive.
inline void ExpectNoGdiplusObjectsLive() {
    const host_gdiplus::LiveObjects live = host_gdiplus::Live();
    EXPECT_EQ(live.startups, 0);
    EXPECT_EQ(live.images, 0);
    EXPECT_EQ(live.graphics, 0);
    EXPECT_EQ(live.attributes, 0);
    EXPECT_EQ(live.locks, 0);
    EXPECT_EQ(live.allocations, 0);
}

// The seam disarmed around each test (after Base's set-up, before Base's tear-down), and the
// live memory at the end what it was at the start: nothing left behind.
template <class Base = ::testing::Test>
class FaultSeamFixture : public Base {
  protected:
    void SetUp() override {
        Base::SetUp();
        host_faults::Reset();
        liveAtStart_ = host_faults::LiveBytes();
    }
    void TearDown() override {
        host_faults::Reset();
        Base::TearDown();
        EXPECT_EQ(host_faults::LiveBytes(), liveAtStart_) << "memory left behind";
    }

    size_t liveAtStart_ = 0;
};

// GDI+ started for each test with the seam disarmed; at the end, once the test's own objects
// are disposed of (DisposeObjects) and GDI+ is shut down, nothing of it may be alive.
class GdiplusFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        host_faults::Reset();
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override {
        DisposeObjects();
        Gdiplus::GdiplusShutdown(token_);
        host_faults::Reset();
        ExpectNoGdiplusObjectsLive();
    }
    virtual void DisposeObjects() = 0;

    ULONG_PTR token_ = 0;
};
