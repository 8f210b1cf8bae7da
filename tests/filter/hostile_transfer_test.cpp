// Hostile driver streams through the filter, as whole acquisitions (the driver double writes
// them) and as previews, in both builds: the engine refuses each with its verdict before any
// decoder sees it, and the filter hands it on as the driver wrote it (never larger than its
// input, told its size, S_OK for the driver); no output carries memory or an earlier image.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/filter/filter_fixture.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/hostile_bitmaps.h"
#include "tests/support/malformed_outcome.h"
#include "tests/support/memory_marker.h"
#include "tests/support/test_printers.h"
#include "tools/common/simulated_driver.h"

namespace {

using malformed_bitmaps::Named;

class HostileTransfer : public AcquisitionTest, public ::testing::WithParamInterface<Named> {
  protected:
    // One acquisition of `file` with brightness 100; what the application's stream received.
    std::vector<uint8_t> Acquire(const std::vector<uint8_t>& file, HRESULT* endOfStream) {
        simulated::DriverOptions options;
        options.chunkBytes = 100;
        const simulated::TransferRecord run =
            simulated::RunDriverTransfer(AsCallback(filter.get()), file, options);
        EXPECT_HR_EQ(run.getNextStream, S_OK);
        EXPECT_TRUE(run.endOfStreamSent);
        *endOfStream = run.endOfStreamAnswer;
        if (!app->LastStream())
            return {};
        return StreamBytes(app->LastStream());
    }
};

// The engine's own verdict on the row, unchanged: nothing is written.
void ExpectEngineRefuses(const Named& row) {
    ComPtr<IStream> source = StreamWithBytes(row.bytes);
    ComPtr<IStream> destination = EmptyStream();
    ULONG64 size = 0;
    EXPECT_HR_EQ(AdjustBitmapStreamCode(source.get(), destination.get(), {100, 0}, &size),
                 static_cast<HRESULT>(row.refusal))
        << row.name;
    EXPECT_EQ(StreamSize(destination.get()), 0u) << row.name;
}

TEST_P(HostileTransfer, AcquisitionArrivesAsTheDriverWroteIt) {
    const Named& row = GetParam();
    ExpectEngineRefuses(row);
    Initialise(100, 0);
    memory_marker::SpreadMarker();
    HRESULT earlier = E_FAIL;
    Acquire(memory_marker::MarkerImage(24, 200, 100), &earlier);
    ASSERT_HR_EQ(earlier, S_OK);

    HRESULT answer = E_FAIL;
    const std::vector<uint8_t> received = Acquire(row.bytes, &answer);
    EXPECT_HR_EQ(answer, S_OK) << row.name;
    EXPECT_BYTES_EQ(received, row.bytes);
    EXPECT_LE(received.size(), row.bytes.size()) << row.name;
    EXPECT_FALSE(memory_marker::HoldsMarker(received)) << row.name;
    ASSERT_FALSE(app->Messages().empty());
    const ReceivedMessage& last = app->Messages().back();
    EXPECT_EQ(last.params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
    EXPECT_EQ(last.params.ulTransferredBytes, received.size()) << row.name;
    EXPECT_FALSE(filter->IsStopped()) << row.name;
}

TEST_P(HostileTransfer, PreviewArrivesAsGiven) {
    const Named& row = GetParam();
    Initialise(100, 0);
    memory_marker::SpreadMarker();
    ComPtr<FakeItem> child = MakePreviewChild(100, 0, 100, {1, 1, 5, 4});
    {
        ComPtr<IStream> earlier = StreamWithBytes(memory_marker::MarkerImage(8, 64, 48));
        ASSERT_HR_EQ(filter->FilterPreviewImage(0, child.get(), {0, 0, 64, 48}, earlier.get()),
                     S_OK);
    }
    ComPtr<IStream> input = StreamWithBytes(row.bytes);
    ASSERT_TRUE(input);
    const HRESULT hr = filter->FilterPreviewImage(0, child.get(), {0, 0, 7, 5}, input.get());
    EXPECT_HR_EQ(hr, S_OK) << row.name;
    ASSERT_NE(app->LastStream(), nullptr);
    const std::vector<uint8_t> received = StreamBytes(app->LastStream());
    EXPECT_BYTES_EQ(received, row.bytes);
    EXPECT_FALSE(memory_marker::HoldsMarker(received)) << row.name;
    input.reset();
    filter.reset();
    EXPECT_EQ(child->References(), 1u);
}

// Takes the suffix of each test's name from its row, so a failure points to the hostile file.
INSTANTIATE_TEST_SUITE_P(Files, HostileTransfer,
                         ::testing::ValuesIn(hostile_bitmaps::HostileFiles()),
                         malformed_bitmaps::RowName);

}  // namespace

namespace {

// A Write into the application's stream that answers S_OK but stores less: the image fails
// with STG_E_MEDIUMFULL, and the application is told the bytes its stream received.
class ShortWriteTransfer : public AcquisitionTest {};

TEST_F(ShortWriteTransfer, IsAFailureToldAsTheBytesStored) {
    const std::vector<uint8_t> grey = test_bitmaps::GreyBitmap(
        300, 300, [](LONG x, LONG y) { return static_cast<uint8_t>(x ^ y); });
    const std::vector<uint8_t> expected = EngineResult(grey, 100, 0);
    for (int k : {1, 2}) {
        SCOPED_TRACE("write " + std::to_string(k) + " stores 100 bytes");
        Initialise(100, 0);
        ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
        ASSERT_TRUE(destination);
        destination->ShortWriteNth(k, 100);
        app->HandOut(destination.get());
        const simulated::TransferRecord run =
            simulated::RunDriverTransfer(AsCallback(filter.get()), grey);
        EXPECT_HR_EQ(run.endOfStreamAnswer, STG_E_MEDIUMFULL);
        const std::vector<uint8_t> held = StreamBytes(destination->inner());
        const size_t delivered = static_cast<size_t>(k - 1) * 65536 + 100;
        EXPECT_BYTES_EQ(held, std::vector<uint8_t>(expected.begin(), expected.begin() + delivered));
        ASSERT_FALSE(app->Messages().empty());
        EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, delivered);
        filter.reset();
        app.reset();
        item.reset();
    }
}

}  // namespace
