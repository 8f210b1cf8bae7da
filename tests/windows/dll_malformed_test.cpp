// The malformed-bitmap table through the real module: each file as a whole acquisition (the
// driver double writes it, brightness 100) and as a preview stream. The filter answers S_OK
// with the driver's own bytes for a file the engine refuses, or with a whole bitmap file for
// the rows a decoder may accept or every build adjusts, its size told to the application;
// nothing crashes, and every reference is given back.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/malformed_bitmaps.h"
#include "tests/support/malformed_outcome.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/windows/dll_fixture.h"

using namespace dll_tests;
using malformed_bitmaps::Named;

namespace {

class DllMalformedTest : public DllAcquisitionTest, public ::testing::WithParamInterface<Named> {};

TEST_P(DllMalformedTest, AcquisitionArrivesAsWrittenOrAsAWholeFile) {
    const Named& row = GetParam();
    const simulated::TransferRecord result = Transfer(100, 0, row.bytes);
    ASSERT_HR_EQ(result.getNextStream, S_OK);
    EXPECT_HR_EQ(result.writeFailure, S_OK);  // the bytes are buffered; the end of stream judges
    ASSERT_TRUE(result.endOfStreamSent);
    ASSERT_NE(app_->LastStream(), nullptr);
    const std::vector<uint8_t> received = StreamBytes(app_->LastStream());
    const ::testing::AssertionResult outcome =
        AllowedFilterOutcome(row, result.endOfStreamAnswer, received);
    EXPECT_TRUE(outcome);
    std::printf("acquisition %s\n", outcome.message());
    // Whatever the outcome, the application was told the size of what its stream holds.
    ASSERT_FALSE(app_->Messages().empty());
    const ReceivedMessage& last = app_->Messages().back();
    EXPECT_EQ(last.params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
    EXPECT_EQ(last.params.ulTransferredBytes, received.size());
}

TEST_P(DllMalformedTest, PreviewArrivesAsGivenOrAsAWholeFile) {
    const Named& row = GetParam();
    item_->SetScanItem(100, 0);
    ASSERT_HR_EQ(filter_->InitializeFilter(item_.get(), app_.get()), S_OK);
    ComPtr<FakeItem> child = PreviewItem(100, 0, {1, 1, 5, 4});
    ComPtr<IStream> input = StreamWithBytes(row.bytes);
    ASSERT_TRUE(input);
    const HRESULT hr = filter_->FilterPreviewImage(0, child.get(), {0, 0, 7, 5}, input.get());
    ASSERT_NE(app_->LastStream(), nullptr);
    const ::testing::AssertionResult outcome =
        AllowedFilterOutcome(row, hr, StreamBytes(app_->LastStream()));
    EXPECT_TRUE(outcome);
    std::printf("preview %s\n", outcome.message());
    input.reset();
    EXPECT_EQ(child->References(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, DllMalformedTest,
                         ::testing::ValuesIn(malformed_bitmaps::MalformedFiles()),
                         malformed_bitmaps::RowName);

}  // namespace
