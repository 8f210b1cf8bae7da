// Host only (the fault seam): every allocation and every destination Write of the JPEG page
// form made to fail in turn, and the heap it takes at its peak.
#include <cstdint>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "engine/jpeg/jpeg_page.h"
#include "platform/host/fault_injection.h"
#include "tests/jpeg/jpeg_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

struct FaultPage {
    const char* name;
    JpegRecipe recipe;
};

void PrintTo(const FaultPage& page, std::ostream* os) {
    *os << page.name;
}

std::vector<FaultPage> FaultPages() {
    JpegRecipe grey;
    JpegRecipe colour;
    colour.components = 3;
    colour.sampling[0] = 0x22;
    colour.width = 45;
    colour.height = 29;
    colour.restartInterval = 2;
    JpegRecipe progressive = colour;
    progressive.sof = 0xC2;
    progressive.restartInterval = 0;
    return {{"Grey", grey}, {"Colour420", colour}, {"Progressive", progressive}};
}

class JpegFaultsHostTest : public FaultSeamFixture<::testing::TestWithParam<FaultPage>> {};

// A refused allocation is a failure (E_OUTOFMEMORY), never a refusal; the destination then
// holds nothing and nothing is left allocated.
TEST_P(JpegFaultsHostTest, EveryAllocationRefusedFailsCleanly) {
    const std::vector<uint8_t> file = BuildJpeg(GetParam().recipe);
    ComPtr<IStream> destination = EmptyStream();
    ASSERT_TRUE(AdjustJpegPage(file.data(), file.size(), destination.get(), Adjustment(150, 300))
                    .IsAdjusted());
    host_faults::Reset();
    destination = EmptyStream();
    AdjustJpegPage(file.data(), file.size(), destination.get(), Adjustment(150, 300));
    const int allocations = host_faults::CallCount(host_faults::Kind::HeapAlloc);
    ASSERT_GT(allocations, 2);
    for (int k = 1; k <= allocations; ++k) {
        destination = EmptyStream();
        const size_t live = host_faults::LiveBytes();
        host_faults::FailNth(host_faults::Kind::HeapAlloc, k);
        const PageAnswer answer =
            AdjustJpegPage(file.data(), file.size(), destination.get(), Adjustment(150, 300));
        host_faults::Reset();
        // The destination's own growth may be the one refused: it then grows as it is
        // written, and the page is whole.
        if (answer.IsAdjusted()) {
            EXPECT_EQ(StreamSize(destination.get()), answer.sizeTold) << "allocation " << k;
            continue;
        }
        EXPECT_TRUE(answer.IsFailed()) << "allocation " << k;
        EXPECT_HR_EQ(answer.code, E_OUTOFMEMORY);
        EXPECT_EQ(answer.sizeTold, 0u) << "allocation " << k;
        EXPECT_EQ(StreamSize(destination.get()), 0u) << "allocation " << k;
        EXPECT_EQ(host_faults::LiveBytes(), live) << "allocation " << k;
    }
}

TEST_P(JpegFaultsHostTest, EveryWriteFailingGivesBackTheGrowth) {
    const std::vector<uint8_t> file = BuildJpeg(GetParam().recipe);
    host_faults::FailNth(host_faults::Kind::StreamWrite, 1, kWriteFault);
    ComPtr<IStream> destination = EmptyStream();
    const PageAnswer answer =
        AdjustJpegPage(file.data(), file.size(), destination.get(), Adjustment(150, 300));
    host_faults::Reset();
    EXPECT_TRUE(answer.IsFailed());
    EXPECT_HR_EQ(answer.code, kWriteFault);
    EXPECT_EQ(answer.sizeTold, 0u);
    EXPECT_EQ(StreamSize(destination.get()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Pages, JpegFaultsHostTest, ::testing::ValuesIn(FaultPages()),
                         test_printers::CaseName());

// The heap at its peak: the planes (one byte per sample of each component's MCU grid), the
// written file (reserved at the source's size and an eighth) and a small constant (the
// writer's 64 KiB block, a few rows per component); the source is the caller's.
TEST(JpegMemoryHostTest, PeakIsThePlanesTheFileAndASmallConstant) {
    JpegRecipe recipe;
    recipe.components = 3;
    recipe.sampling[0] = 0x22;
    recipe.width = 800;
    recipe.height = 600;
    const std::vector<uint8_t> file = BuildJpeg(recipe);
    ComPtr<IStream> destination = EmptyStream();
    host_faults::ResetPeak();
    const size_t before = host_faults::LiveBytes();
    const PageAnswer answer =
        AdjustJpegPage(file.data(), file.size(), destination.get(), Adjustment(150, 300));
    ASSERT_TRUE(answer.IsAdjusted());
    const size_t peak = host_faults::PeakBytes() - before;
    // 800 x 600 at 4:2:0: an MCU grid of 50 x 38 MCUs of 16 x 16, luma and two chroma planes.
    const size_t planes = 50 * 16 * 38 * 16 + 2 * 50 * 8 * 38 * 8;
    const size_t written = file.size() + file.size() / 8 + 4096;
    // The destination (a memory stream on the host heap) holds the file at the end.
    const size_t bound = planes + written + answer.sizeTold + 64 * 1024 + 64 * 1024;
    EXPECT_LE(peak, bound) << "planes " << planes << ", file " << answer.sizeTold;
}

}  // namespace
