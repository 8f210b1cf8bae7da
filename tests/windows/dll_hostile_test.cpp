// Hostile driver streams through the real module under Wine, after memory was filled with a
// marker and an earlier image made of it went through the same filter: the engine refuses each
// (no decoder sees it), and the application receives the driver's own bytes, never more, told
// their size, with S_OK for the driver; no output holds the marker. A grey page lacking some rows
// still comes out, its missing pixels 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/hostile_bitmaps.h"
#include "tests/support/malformed_outcome.h"
#include "tests/support/memory_marker.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/windows/dll_fixture.h"

using namespace dll_tests;
using malformed_bitmaps::Named;

namespace {

class DllHostileTest : public DllAcquisitionTest, public ::testing::WithParamInterface<Named> {
  protected:
    void SendEarlierImage() {
        memory_marker::SpreadMarker();
        const std::vector<uint8_t> received =
            Acquire(100, 0, memory_marker::MarkerImage(24, 200, 100));
        EXPECT_FALSE(received.empty());
    }
};

TEST_P(DllHostileTest, AcquisitionArrivesAsWrittenAndCarriesNoMemory) {
    const Named& row = GetParam();
    SendEarlierImage();
    const simulated::TransferRecord result = Transfer(100, 0, row.bytes);
    ASSERT_HR_EQ(result.getNextStream, S_OK);
    ASSERT_TRUE(result.endOfStreamSent);
    EXPECT_HR_EQ(result.endOfStreamAnswer, S_OK);
    ASSERT_NE(app_->LastStream(), nullptr);
    const std::vector<uint8_t> received = StreamBytes(app_->LastStream());
    EXPECT_BYTES_EQ(received, row.bytes);
    EXPECT_LE(received.size(), row.bytes.size()) << row.name;
    EXPECT_FALSE(memory_marker::HoldsMarker(received)) << row.name;
    ASSERT_FALSE(app_->Messages().empty());
    EXPECT_EQ(app_->Messages().back().params.ulTransferredBytes, received.size());
}

TEST_P(DllHostileTest, PreviewArrivesAsGivenAndCarriesNoMemory) {
    const Named& row = GetParam();
    SendEarlierImage();
    ComPtr<FakeItem> child = PreviewItem(100, 0, {1, 1, 5, 4});
    ComPtr<IStream> input = StreamWithBytes(row.bytes);
    ASSERT_TRUE(input);
    const HRESULT hr = filter_->FilterPreviewImage(0, child.get(), {0, 0, 7, 5}, input.get());
    EXPECT_HR_EQ(hr, S_OK);
    ASSERT_NE(app_->LastStream(), nullptr);
    const std::vector<uint8_t> received = StreamBytes(app_->LastStream());
    EXPECT_BYTES_EQ(received, row.bytes);
    EXPECT_FALSE(memory_marker::HoldsMarker(received)) << row.name;
    input.reset();
    EXPECT_EQ(child->References(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, DllHostileTest,
                         ::testing::ValuesIn(hostile_bitmaps::HostileFiles()),
                         malformed_bitmaps::RowName);

TEST_F(DllAcquisitionTest, GreyPageLackingRowsComesOutWithZerosNotMemory) {
    memory_marker::SpreadMarker();
    Acquire(100, 0, memory_marker::MarkerImage(8, 64, 64));
    std::vector<uint8_t> file = test_bitmaps::GreyBitmap(
        64, 64, [](LONG x, LONG y) { return static_cast<uint8_t>(x + y); });
    file.resize(file.size() - 64 * 10);  // ten stored rows missing: within the grey margin
    const std::vector<uint8_t> received = Acquire(100, 0, file);
    ASSERT_EQ(received.size(), 1078u + 64 * 64);
    EXPECT_FALSE(memory_marker::HoldsMarker(received));
    EXPECT_LE(received.size(), 3 * file.size() + 4096);
}

}  // namespace

namespace {

// A Write into the application's stream (the platform's own HGLOBAL stream, wrapped) that
// answers S_OK but stores 100 bytes: STG_E_MEDIUMFULL, and 100 bytes told.
TEST_F(DllAcquisitionTest, ShortWriteIsAFailureToldAsTheBytesStored) {
    const std::vector<uint8_t> grey = test_bitmaps::GreyBitmap(
        300, 300, [](LONG x, LONG y) { return static_cast<uint8_t>(x ^ y); });
    const std::vector<uint8_t> whole = Acquire(100, 0, grey);
    ASSERT_GT(whole.size(), 100u);
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(destination);
    destination->ShortWriteNth(1, 100);
    app_->HandOut(destination.get());
    const simulated::TransferRecord result = Transfer(100, 0, grey);
    EXPECT_HR_EQ(result.endOfStreamAnswer, STG_E_MEDIUMFULL);
    EXPECT_BYTES_EQ(StreamBytes(destination->inner()),
                    std::vector<uint8_t>(whole.begin(), whole.begin() + 100));
    ASSERT_FALSE(app_->Messages().empty());
    EXPECT_EQ(app_->Messages().back().params.ulTransferredBytes, 100u);
    app_->HandOut(nullptr);
}

}  // namespace
