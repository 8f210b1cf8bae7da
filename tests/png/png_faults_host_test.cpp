// Every allocation (the engine's blocks and zlib's own, through the heap hooks) and every
// destination call of the PNG form made to fail in turn (host seams): each run either gives the
// unarmed run's file or a failure that tells what the destination took, and gives back all the
// memory it took.
#include <gtest/gtest.h>

#include "engine/png/png_page.h"
#include "platform/host/fault_injection.h"
#include "platform/memory_stream.h"
#include "tests/png/png_test_files.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/sweeps/sweep_harness.h"

namespace {

using png_test::Bytes;

struct PngSweepPage {
    const char* name;
    Bytes file;
};
void PrintTo(const PngSweepPage& page, std::ostream* out) {
    *out << page.name;
}

std::vector<PngSweepPage> SweepPages() {
    png_test::PageRecipe rgb;
    rgb.extra = {png_test::Chunk("bKGD", {0, 1, 0, 2, 0, 3}), png_test::Chunk("prvT", {1})};
    png_test::PageRecipe grey16;
    grey16.colour = 0;
    grey16.depth = 16;
    png_test::PageRecipe palette;
    palette.colour = 3;
    png_test::PageRecipe grey1;
    grey1.colour = 0;
    grey1.depth = 1;
    return {{"rgb8", png_test::Page(rgb)},
            {"grey16", png_test::Page(grey16)},
            {"palette8", png_test::Page(palette)},
            {"grey1", png_test::Page(grey1)}};
}

class PngSweepHostTest : public testing::TestWithParam<PngSweepPage> {};

TEST_P(PngSweepHostTest, EveryFailureIsToldAndGivesBackItsMemory) {
    const Bytes& file = GetParam().file;
    const size_t liveBefore = host_faults::LiveBytes();
    Bytes expected;
    PageAnswer answer;
    ComPtr<IStream> destination;
    auto scenario = [&] {
        destination.reset();
        if (FAILED(CreateMemoryStream(destination.put())) || !destination)
            return;
        answer = AdjustPngPage(file.data(), file.size(), destination.get(), Adjustment(150, 300));
    };
    auto check = [&](const char* kind, int k) {
        if (!destination) {
            EXPECT_EQ(host_faults::LiveBytes(), liveBefore) << kind << " #" << k;
            return;
        }
        // Read back with the faults disarmed, then the destination's memory given back too.
        const Bytes made = StreamBytes(destination.get());
        destination.reset();
        EXPECT_EQ(host_faults::LiveBytes(), liveBefore) << kind << " #" << k;
        if (k == 0) {
            ASSERT_TRUE(answer.IsAdjusted()) << test_printers::HResultText(answer.code);
            expected = made;
            return;
        }
        if (answer.IsAdjusted()) {
            EXPECT_EQ(made, expected) << kind << " #" << k;
            return;
        }
        ASSERT_TRUE(answer.IsFailed())
            << kind << " #" << k << ": refused by " << (answer.check ? answer.check : "?");
        EXPECT_EQ(answer.sizeTold, made.size()) << kind << " #" << k;
    };
    CountSweepPoints(std::string("png_") + GetParam().name, SweepEveryCall(scenario, check));
}

INSTANTIATE_TEST_SUITE_P(Pages, PngSweepHostTest, testing::ValuesIn(SweepPages()),
                         [](const testing::TestParamInfo<PngSweepPage>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
