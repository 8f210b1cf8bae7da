// Shared pieces of the filter's tests: a filter object held the way the class factory leaves
// it (one reference), the module count checked at the end of each test, and the adjusted file
// the engine makes of a given input (the expected result of an acquisition).
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "filter/image_filter.h"
#include "filter/module_count.h"
#include "platform/com_ptr.h"
#include "platform/trace.h"
#include "tests/doubles/fake_app_callback.h"
#include "tests/doubles/fake_item.h"
#include "tests/support/adjust_call.h"
#include "tests/support/caught_trace.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

// A filter object with one reference, as CreateInstance hands it out.
inline ComPtr<ImageFilter> NewFilter() {
    return ImageFilter::Create();
}

inline IWiaTransferCallback* AsCallback(ImageFilter* filter) {
    return static_cast<IWiaTransferCallback*>(filter);
}

// What the engine writes for `file` held as the filter holds it: the expected content of the
// application's stream.
inline std::vector<uint8_t> EngineResult(const std::vector<uint8_t>& file, LONG brightness,
                                         LONG contrast, ULONG64* size = nullptr) {
    ComPtr<IStream> source = BufferStreamWithBytes(file);
    ComPtr<IStream> destination = EmptyStream();
    ULONG64 written = 0;
    EXPECT_HR_EQ(
        AdjustBitmapStreamCode(source.get(), destination.get(), {brightness, contrast}, &written),
        S_OK);
    if (size)
        *size = written;
    return StreamBytes(destination.get());
}

// Checks at the end of each test that every object it made is gone from the module count.
class ModuleCountTest : public ::testing::Test {
  protected:
    void SetUp() override { moduleCountAtStart_ = g_moduleRefCount; }
    void TearDown() override { EXPECT_EQ(g_moduleRefCount, moduleCountAtStart_); }

  private:
    LONG moduleCountAtStart_ = 0;
};

// An initialised filter on a scan item with the given settings and a recording application.
class AcquisitionTest : public ModuleCountTest {
  protected:
    void Initialise(LONG brightness, LONG contrast) {
        item = FakeItem::Create();
        item->SetScanItem(brightness, contrast);
        app = FakeAppCallback::Create();
        filter = NewFilter();
        ASSERT_HR_EQ(filter->InitializeFilter(item.get(), app.get()), S_OK);
    }
    void TearDown() override {
        filter.reset();
        // Only the test's own references remain.
        if (item) {
            EXPECT_EQ(item->References(), 1u);
        }
        if (app) {
            EXPECT_EQ(app->References(), 1u);
        }
        app.reset();
        item.reset();
        ModuleCountTest::TearDown();
    }

    ComPtr<FakeItem> item;
    ComPtr<FakeAppCallback> app;
    ComPtr<ImageFilter> filter;
};

// An AcquisitionTest whose trace lines are caught (CaughtTraceLines) from its start to its end.
class TraceCatchingAcquisitionTest : public AcquisitionTest {
  protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        CaughtTraceLines().clear();
        SetTraceSinkForTests(&CatchTraceLine);
    }
    void TearDown() override {
        SetTraceSinkForTests(nullptr);
        AcquisitionTest::TearDown();
    }
};
