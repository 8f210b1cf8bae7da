// The reserve-and-commit calls as the file buffer uses them, checked in both builds: under
// Wine against the platform itself, on the host against the stand-in, which must be as strict.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com_api.h"
#include "tests/support/test_printers.h"

namespace {

// Pins down the rules of VirtualAlloc and VirtualFree for a range that is reserved first and
// committed piece by piece. The fixture reserves 1 MiB without access for each test and releases
// it afterwards; the tests commit, decommit and refill pages inside it, or make calls that must be
// refused with a particular error code.
constexpr SIZE_T kReserve = 1024 * 1024;
constexpr SIZE_T kPage = 4096;

class VirtualMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, kReserve, MEM_RESERVE, PAGE_NOACCESS));
        ASSERT_NE(base_, nullptr);
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp failed, and then there is nothing to
        // release.
        if (base_) {
            EXPECT_TRUE(VirtualFree(base_, 0, MEM_RELEASE));
        }
    }
    BYTE* base_ = nullptr;
};

TEST_F(VirtualMemoryTest, CommittedPagesStartAtZeroAndKeepTheirContentWhenCommittedAgain) {
    ASSERT_EQ(VirtualAlloc(base_, 3 * kPage, MEM_COMMIT, PAGE_READWRITE), base_);
    for (SIZE_T i = 0; i < 3 * kPage; ++i)
        ASSERT_EQ(base_[i], 0) << "byte " << i;
    std::memset(base_, 0x5A, 3 * kPage);
    // A commit overlapping committed pages, from inside a page: rounded down to its page.
    ASSERT_EQ(VirtualAlloc(base_ + 2 * kPage + 100, 2 * kPage, MEM_COMMIT, PAGE_READWRITE),
              base_ + 2 * kPage);
    EXPECT_EQ(base_[0], 0x5A);
    // The second commit asked for bytes 8292 to 16483, which touches pages 2, 3 and 4. Page 2 was
    // committed already and keeps its 0x5A up to byte 12287; page 3 is new and starts at zero.
    EXPECT_EQ(base_[3 * kPage - 1], 0x5A);
    EXPECT_EQ(base_[3 * kPage], 0);
}

TEST_F(VirtualMemoryTest, DecommittedPagesReadAsZeroWhenCommittedAgain) {
    ASSERT_NE(VirtualAlloc(base_, 4 * kPage, MEM_COMMIT, PAGE_READWRITE), nullptr);
    std::memset(base_, 0x77, 4 * kPage);
    // Gives back pages 2 and 3 only. The commit after it spans all four, so pages 0 and 1 must
    // keep 0x77 while the other two return cleared.
    ASSERT_TRUE(VirtualFree(base_ + 2 * kPage, 2 * kPage, MEM_DECOMMIT));
    ASSERT_NE(VirtualAlloc(base_, 4 * kPage, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(base_[2 * kPage - 1], 0x77);
    EXPECT_EQ(base_[2 * kPage], 0);
    EXPECT_EQ(base_[4 * kPage - 1], 0);
}

TEST_F(VirtualMemoryTest, CommitOutsideTheReservationIsRefused) {
    // Cleared first so that an error left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(VirtualAlloc(base_ + kReserve - kPage, 2 * kPage, MEM_COMMIT, PAGE_READWRITE),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST_F(VirtualMemoryTest, ReleaseTakesTheBaseAndASizeOfZeroOnly) {
    SetLastError(0);
    // A refused release must leave the reservation whole, because TearDown still releases it and
    // expects success.
    EXPECT_FALSE(VirtualFree(base_, kReserve, MEM_RELEASE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(VirtualFree(base_ + kPage, 0, MEM_RELEASE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST(VirtualMemory, ReservationOfNothingIsRefused) {
    SetLastError(0);
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE, PAGE_NOACCESS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
