// The simulated acquisition that tamoscn-scan and the test doubles share: the ReadMultiple
// answer and the driver's transfer loop.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com_ptr.h"
#include "tests/doubles/fake_app_callback.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tools/common/simulated_driver.h"
#include "tools/common/simulated_properties.h"

namespace {

// Zeroing the whole request first leaves no stray bits in the union that propid shares with the
// name pointer.
PROPSPEC ById(PROPID id) {
    PROPSPEC request = {};
    request.ulKind = PRSPEC_PROPID;
    request.propid = id;
    return request;
}

TEST(SimulatedReadMultiple, AnswersEachPropertyAndTellsWhetherAnyExists) {
    simulated::PropertyTable table;
    table.SetLong(WIA_IPS_BRIGHTNESS, -250);
    table.SetString(WIA_IPA_ITEM_NAME, L"Flatbed");
    // The contrast is not in the table, and stands in the middle to show that a miss neither ends
    // the reading nor shifts the answers after it.
    const PROPSPEC requests[] = {ById(WIA_IPS_BRIGHTNESS), ById(WIA_IPS_CONTRAST),
                                 ById(WIA_IPA_ITEM_NAME)};
    // Left uninitialised on purpose of the call: AnswerReadMultiple zeroes each record before
    // filling it.
    PROPVARIANT values[3];
    ASSERT_HR_EQ(simulated::AnswerReadMultiple(3, requests, values, simulated::FillFrom(table)),
                 S_OK);
    EXPECT_EQ(values[0].vt, VT_I4);
    EXPECT_EQ(values[0].lVal, -250);
    EXPECT_EQ(values[1].vt, VT_EMPTY) << "a missing property stays empty";
    ASSERT_EQ(values[2].vt, VT_BSTR);
    EXPECT_EQ(std::wstring(values[2].bstrVal), L"Flatbed");
    // Frees the string; for the number and the empty record there is nothing to free. The array
    // can then be used again below.
    for (PROPVARIANT& value : values)
        PropVariantClear(&value);

    const PROPSPEC missing[] = {ById(WIA_IPS_CONTRAST)};
    EXPECT_HR_EQ(simulated::AnswerReadMultiple(1, missing, values, simulated::FillFrom(table)),
                 S_FALSE);
}

TEST(SimulatedReadMultiple, AFailureClearsTheRecordsFilledBeforeIt) {
    simulated::PropertyTable table;
    table.SetString(WIA_IPA_ITEM_NAME, L"Flatbed");
    // Refuses one id and leaves the others to the table's own fill, so the failure comes at a
    // chosen place.
    auto fill = [&table](PROPID id, PROPVARIANT* out) {
        return id == WIA_IPS_CONTRAST ? E_ACCESSDENIED : simulated::FillFrom(table)(id, out);
    };
    // The order matters: the name has to be read first, so that an allocated string exists when
    // the contrast fails.
    const PROPSPEC requests[] = {ById(WIA_IPA_ITEM_NAME), ById(WIA_IPS_CONTRAST)};
    PROPVARIANT values[2];
    EXPECT_HR_EQ(simulated::AnswerReadMultiple(2, requests, values, fill), E_ACCESSDENIED);
    EXPECT_EQ(values[0].vt, VT_EMPTY) << "the string read first is freed (leak checkers see it)";

    // A request by name is refused before the fill is called, so its null name pointer is never
    // read.
    PROPSPEC byName = {};
    byName.ulKind = PRSPEC_LPWSTR;
    EXPECT_HR_EQ(simulated::AnswerReadMultiple(1, &byName, values, fill), E_INVALIDARG);
    EXPECT_HR_EQ(simulated::AnswerReadMultiple(0, requests, values, fill), E_INVALIDARG);
}

TEST(SimulatedTransfer, PercentOfWhatWasWritten) {
    struct Case {
        // Percents are cut, not rounded: 2 of 3 is 66.7 and gives 66, and 65536 of 65537 gives 99,
        // so an unfinished file does not show 100.
        size_t done, total;
        LONG percent;
    } cases[] = {{0, 0, 100}, {1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {65536, 65537, 99}};
    for (const Case& c : cases)
        EXPECT_EQ(simulated::TransferPercent(c.done, c.total), c.percent)
            << c.done << " of " << c.total;
}

// Each test gets a fresh callback and a file of 10 bytes. With chunks of 4 the writes are 4, 4 and
// 2 bytes, the numbers the tests below count on.
class SimulatedTransferRun : public ::testing::Test {
  protected:
    // Uses whatever app holds at the time of the call, so a test that replaces the callback must
    // do so before driving.
    simulated::TransferRecord Drive(const simulated::DriverOptions& steps) {
        return simulated::RunDriverTransfer(app.get(), file, steps);
    }
    // Covers every message received, the end-of-stream one included.
    std::vector<LONG> Percents() const {
        std::vector<LONG> percents;
        for (const ReceivedMessage& m : app->Messages())
            percents.push_back(m.params.lPercentComplete);
        return percents;
    }

    ComPtr<FakeAppCallback> app = FakeAppCallback::Create();
    std::vector<uint8_t> file = std::vector<uint8_t>(10, 0x5A);
};

TEST_F(SimulatedTransferRun, WritesInChunksAndEndsWithEndOfStream) {
    simulated::DriverOptions steps;
    steps.chunkBytes = 4;
    const simulated::TransferRecord run = Drive(steps);
    EXPECT_HR_EQ(run.getNextStream, S_OK);
    // One answer for each chunk; the answer to the end-of-stream message is kept apart in
    // endOfStreamAnswer.
    EXPECT_EQ(run.statusAnswers.size(), 3u);
    ASSERT_TRUE(run.endOfStreamSent);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    // After 4, 8 and 10 of 10 bytes come 40, 80 and 100; the second 100 belongs to the
    // end-of-stream message.
    EXPECT_EQ(Percents(), (std::vector<LONG>{40, 80, 100, 100}));
    EXPECT_EQ(app->Messages().back().params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
    EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, 10u);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), file);
}

TEST_F(SimulatedTransferRun, StopsAtANonOkProgressAnswerWhenAsked) {
    // Messages are counted from 0 here, so the second progress message gets this answer. S_FALSE
    // is a success code: the stop must come from comparing with S_OK, not from FAILED.
    app->AnswerMessageAt(1, S_FALSE);
    simulated::DriverOptions steps;
    steps.chunkBytes = 4;
    steps.stopOnNonOk = true;
    const simulated::TransferRecord run = Drive(steps);
    EXPECT_EQ(run.statusAnswers.size(), 2u);
    EXPECT_FALSE(run.endOfStreamSent);
    EXPECT_EQ(app->Messages().size(), 2u);
}

TEST_F(SimulatedTransferRun, AFailingWriteEndsOrStopsTheTransferAsAsked) {
    for (const bool endAfterWriteFailure : {true, false}) {
        SCOPED_TRACE(endAfterWriteFailure ? "end after the failure" : "stop at the failure");
        ComPtr<FaultyStream> faulty = FaultyStream::Create(EmptyStream().get());
        // Operations are counted from 1: the first chunk of 4 bytes goes through and the second
        // write fails, which leaves one progress answer.
        faulty->FailNth(StreamOp::Write, 2, STG_E_MEDIUMFULL);
        // A new callback for each round, so that the messages of the round before are not counted.
        app = FakeAppCallback::Create();
        app->HandOut(faulty.get());
        simulated::DriverOptions steps;
        steps.chunkBytes = 4;
        steps.endAfterWriteFailure = endAfterWriteFailure;
        const simulated::TransferRecord run = Drive(steps);
        EXPECT_HR_EQ(run.writeFailure, STG_E_MEDIUMFULL);
        EXPECT_EQ(run.statusAnswers.size(), 1u);
        EXPECT_EQ(run.endOfStreamSent, endAfterWriteFailure);
        if (endAfterWriteFailure) {
            EXPECT_HR_EQ(app->Messages().back().params.hrErrorStatus, STG_E_MEDIUMFULL);
            // Only the first chunk counts as transferred; the failed one adds nothing.
            EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, 4u);
        }
    }
}

TEST_F(SimulatedTransferRun, WritesNothingWithoutAStream) {
    // The answer decides, not the pointer: S_FALSE succeeds but means a skip, and a stream that
    // comes with E_FAIL must stay unwritten.
    struct Case {
        const char* what;
        HRESULT answer;
        bool withStream;
    } cases[] = {{"skipped", S_FALSE, false},
                 {"refused", E_ACCESSDENIED, false},
                 {"a stream with a failure", E_FAIL, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app = FakeAppCallback::Create();
        app->AnswerGetNextStream(c.answer, c.withStream);
        const simulated::TransferRecord run = Drive(simulated::DriverOptions());
        EXPECT_HR_EQ(run.getNextStream, c.answer);
        EXPECT_TRUE(run.statusAnswers.empty());
        EXPECT_FALSE(run.endOfStreamSent);
        EXPECT_TRUE(app->Messages().empty());
    }
}

}  // namespace
