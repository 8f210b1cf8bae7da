// Host only: every allocation and every destination call of a TIFF file's adjustment made to
// fail in turn. Each answer is a failure that tells the bytes the destination holds (nothing
// when the failure came before the writing) or the whole file; nothing is left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/tiff/tiff_page.h"
#include "platform/com_ptr.h"
#include "platform/host/fault_injection.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/tiff/tiff_test_files.h"

namespace {

using host_faults::Kind;

std::vector<uint8_t> TwoPageFile() {
    TestTiff tiff;
    tiff.Add(TestGreyPage(300, 200));
    TestTiffPage bilevel = TestGreyPage(16, 8);
    bilevel.bits = 1;
    bilevel.strips = {TestTiffRows(2, 4, 3), TestTiffRows(2, 4, 4)};
    tiff.Add(bilevel);
    return tiff.Build();
}

class TiffFaultSweep : public FaultSeamFixture<> {};

TEST_F(TiffFaultSweep, EveryAllocationAndStreamCallFailedInTurn) {
    const std::vector<uint8_t> file = TwoPageFile();
    ComPtr<IStream> whole = EmptyStream();
    ASSERT_TRUE(
        AdjustTiffPage(file.data(), file.size(), whole.get(), Adjustment(150, 300)).IsAdjusted());
    const std::vector<uint8_t> expected = StreamBytes(whole.get());
    for (Kind kind : {Kind::HeapAlloc, Kind::MemoryAlloc, Kind::StreamWrite, Kind::StreamSeek,
                      Kind::StreamOther}) {
        int failed = 0;
        for (int k = 1;; ++k) {
            ComPtr<IStream> destination = EmptyStream();
            host_faults::FailNth(kind, k, E_FAIL);
            const PageAnswer answer =
                AdjustTiffPage(file.data(), file.size(), destination.get(), Adjustment(150, 300));
            const bool hit = host_faults::CallCount(kind) >= k;
            host_faults::Reset();
            const std::vector<uint8_t> held = StreamBytes(destination.get());
            if (answer.IsAdjusted()) {
                EXPECT_BYTES_EQ(held, expected) << static_cast<int>(kind) << " #" << k;
                EXPECT_EQ(answer.sizeTold, expected.size());
            } else {
                ++failed;
                EXPECT_TRUE(answer.IsFailed()) << static_cast<int>(kind) << " #" << k;
                EXPECT_EQ(answer.sizeTold, held.size()) << static_cast<int>(kind) << " #" << k;
                EXPECT_TRUE(std::equal(held.begin(), held.end(), expected.begin()));
            }
            if (!hit)
                break;
        }
        // The sweep reached the allocations and the destination's writes.
        if (kind == Kind::HeapAlloc || kind == Kind::StreamWrite) {
            EXPECT_GT(failed, 0) << static_cast<int>(kind);
        }
    }
}

}  // namespace
