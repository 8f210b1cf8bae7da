// Host only: the process heap and COM task allocator stand-ins, their fault seam and their
// accounting of live bytes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/com_api.h"
#include "platform/host/fault_injection.h"
#include "tests/support/host_seam_fixtures.h"

namespace {

using host_faults::Kind;

class HostHeap : public FaultSeamFixture<> {};

TEST_F(HostHeap, ZeroMemoryFlagGivesZeroedAlignedBlocks) {
    HANDLE heap = GetProcessHeap();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(GetProcessHeap(), heap);
    // Zero bytes must still give a real block that can be freed, not null. The odd 17 and the 1
    // MiB block check that alignment does not depend on the size.
    for (SIZE_T bytes : {SIZE_T{0}, SIZE_T{1}, SIZE_T{17}, SIZE_T{1 << 20}}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<uint8_t*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
        for (SIZE_T i = 0; i < bytes; ++i)
            ASSERT_EQ(block[i], 0) << "at " << i;
        std::memset(block, 0xAB, bytes);  // the whole block is ours to write
        EXPECT_EQ(HeapFree(heap, 0, block), TRUE);
    }
}

TEST_F(HostHeap, TheKthAllocationReturnsNull) {
    host_faults::FailNth(Kind::HeapAlloc, 3);
    void* blocks[4];
    // Only the third call fails and the fourth succeeds, so an armed fault fires once and then
    // lets calls through.
    for (void*& block : blocks)
        block = HeapAlloc(GetProcessHeap(), 0, 64);
    EXPECT_NE(blocks[0], nullptr);
    EXPECT_NE(blocks[1], nullptr);
    EXPECT_EQ(blocks[2], nullptr);
    EXPECT_NE(blocks[3], nullptr);
    // The refused entry is null and is freed along with the others, since freeing null also
    // answers TRUE.
    for (void* block : blocks)
        EXPECT_EQ(HeapFree(GetProcessHeap(), 0, block), TRUE);
}

TEST_F(HostHeap, LiveBytesCountWhatIsHeldAndReturnToTheStart) {
    void* a = HeapAlloc(GetProcessHeap(), 0, 100);
    void* b = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 250);
    void* c = CoTaskMemAlloc(1000);
    ASSERT_TRUE(a && b && c);
    // 100 + 250 + 1000 makes 1350: both allocators feed one total, and it counts the bytes asked
    // for, without any header. Subtracting the starting value leaves out what was live before the
    // test.
    EXPECT_EQ(host_faults::LiveBytes() - liveAtStart_, 1350u);
    // The peak restarts from what is live now, not from zero: it stays at 1350 while freeing `b`
    // brings the live count down to 1100.
    host_faults::ResetPeak();
    HeapFree(GetProcessHeap(), 0, b);
    EXPECT_EQ(host_faults::LiveBytes() - liveAtStart_, 1100u);
    EXPECT_EQ(host_faults::PeakBytes() - liveAtStart_, 1350u);
    CoTaskMemFree(c);
    HeapFree(GetProcessHeap(), 0, a);
}

TEST_F(HostHeap, NullAndForeignHandles) {
    EXPECT_EQ(HeapFree(GetProcessHeap(), 0, nullptr), TRUE);
    CoTaskMemFree(nullptr);
    int other = 0;
    EXPECT_EQ(HeapAlloc(&other, 0, 16), nullptr);
    EXPECT_EQ(HeapAlloc(nullptr, 0, 16), nullptr);
    // The handle is checked before the block: null is fine to free on the process heap, but not
    // through a foreign handle.
    EXPECT_EQ(HeapFree(&other, 0, nullptr), FALSE);
    // A size that cannot be allocated with its header gives null, not a wrapped small block.
    EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, SIZE_MAX), nullptr);
    EXPECT_EQ(CoTaskMemAlloc(SIZE_MAX - 1), nullptr);
}

TEST_F(HostHeap, TheKthTaskAllocationReturnsNull) {
    // The fault is armed for the first task allocation only, so the same request succeeds when
    // repeated.
    host_faults::FailNth(Kind::CoTaskMemAlloc, 1);
    EXPECT_EQ(CoTaskMemAlloc(8), nullptr);
    void* block = CoTaskMemAlloc(8);
    EXPECT_NE(block, nullptr);
    CoTaskMemFree(block);
    EXPECT_EQ(host_faults::CallCount(Kind::HeapAlloc), 0);  // two separate seams
}

}  // namespace
