// Host only: the filter's own live memory at its peak during a whole acquisition in adjusting
// mode, counted by the host layer's accounting (buffer stream, the engine's working memory, the
// GDI+ bitmaps and the application's destination). The grey path holds two copies of the
// page (buffer, destination: it maps and writes through 64 KiB blocks, so a page-sized pixel
// buffer beside them fails this); the colour path four (buffer, decoded source, drawn bitmap,
// destination). Spare capacity and extra copies must stay
// within 10 % of the bound.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/host/fault_injection.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/test_printers.h"
#include "tools/common/simulated_driver.h"

namespace {

struct PeakCase {
    const char* name;
    LONG width;
    LONG height;
    int bits;
    double mostCopies;
};

void PrintTo(const PeakCase& c, std::ostream* out) {
    *out << c.name << ": " << c.width << " x " << c.height << " " << c.bits << "-bit page, at most "
         << c.mostCopies << " copies";
}

class MemoryPeakHostTest : public AcquisitionTest, public ::testing::WithParamInterface<PeakCase> {
  protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        host_faults::Reset();
    }
    void TearDown() override {
        host_faults::Reset();
        AcquisitionTest::TearDown();
    }
};

std::vector<uint8_t> PageOf(const PeakCase& c) {
    if (c.bits == 8)
        return test_bitmaps::GreyBitmap(
            c.width, c.height, [](LONG x, LONG y) { return static_cast<uint8_t>(x * 3 + y); });
    return test_bitmaps::BitmapBuilder(c.width, c.height, c.bits)
        .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 0x010203 + y * 0x030201); })
        .Build();
}

TEST_P(MemoryPeakHostTest, WholeAcquisitionStaysWithinItsCopies) {
    const PeakCase c = GetParam();
    const std::vector<uint8_t> page = PageOf(c);
    Initialise(150, 300);
    const size_t liveBefore = host_faults::LiveBytes();
    host_faults::ResetPeak();
    const simulated::TransferRecord run =
        simulated::RunDriverTransfer(AsCallback(filter.get()), page);
    ASSERT_HR_EQ(run.endOfStreamAnswer, S_OK);
    const double peak = static_cast<double>(host_faults::PeakBytes() - liveBefore);
    EXPECT_LE(peak, c.mostCopies * 1.1 * static_cast<double>(page.size()))
        << peak / static_cast<double>(page.size()) << " copies of the page";
    // What stays is the application's stream: the adjusted file, without spare capacity.
    const double held = static_cast<double>(host_faults::LiveBytes() - liveBefore);
    EXPECT_LE(held, 1.02 * static_cast<double>(StreamSize(app->LastStream())));
}

INSTANTIATE_TEST_SUITE_P(Pages, MemoryPeakHostTest,
                         ::testing::Values(PeakCase{"Grey", 2480, 1748, 8, 2},
                                           PeakCase{"GreyOddWidth", 2481, 1500, 8, 2},
                                           PeakCase{"Colour24", 1240, 1100, 24, 4},
                                           PeakCase{"Colour32", 1100, 1000, 32, 4}),
                         test_printers::CaseName());

}  // namespace
