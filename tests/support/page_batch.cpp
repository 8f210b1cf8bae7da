/*
 * Sends pages through a filter with the simulated driver and checks what the application double
 * holds afterwards: the bytes of its stream, its last message and the count in it. SendPage drives
 * one transfer directly; the batch checks go through the functions of a PageBatch, so the caller
 * chooses the filter behind them. A check that needs a special stream hands it to the
 * FakeAppCallback before it sends, and hands out null when done, so that later pages do not go
 * into it. Messages are read from the back of the list, so a check must follow its own send before
 * another page goes out.
 */
#include "tests/support/page_batch.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/support/unadjusted_pages.h"

simulated::TransferRecord SendPage(IWiaTransferCallback* callback, FakeItem* item,
                                   const std::vector<uint8_t>& bytes, const GUID& format,
                                   HRESULT endStatus) {
    // The format must be on the item before the transfer starts, since an earlier page of the
    // batch may have left another one there.
    item->SetGuid(WIA_IPA_FORMAT, format);
    simulated::DriverOptions options;
    // Small writes make a page arrive in pieces: 250 bytes come as 100, 100 and 50.
    options.chunkBytes = 100;
    options.endStatus = endStatus;
    const simulated::TransferRecord result = simulated::RunDriverTransfer(callback, bytes, options);
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_EQ(result.recordsRewritten, 0) << "calls that changed the driver's own record";
    return result;
}

simulated::TransferRecord SendPage(IWiaTransferCallback* callback, FakeItem* item,
                                   const unadjusted_pages::Page& page) {
    // A page marked bitmapFormat is announced as BMP whatever its format field holds.
    return SendPage(callback, item, page.bytes, page.bitmapFormat ? WiaImgFmt_BMP : page.format,
                    static_cast<HRESULT>(page.endStatus));
}

void ExpectReceived(const FakeAppCallback& app, const std::vector<uint8_t>& expected,
                    const std::string& what) {
    SCOPED_TRACE(what);
    // A failed ASSERT leaves only this function; the caller goes on with its next check.
    ASSERT_NE(app.LastStream(), nullptr);
    EXPECT_BYTES_EQ(StreamBytes(app.LastStream()), expected);
    ASSERT_FALSE(app.Messages().empty());
    const ReceivedMessage& end = app.Messages().back();
    EXPECT_EQ(end.params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
    EXPECT_EQ(end.params.ulTransferredBytes, expected.size());
}

void ExpectAfterTheApplicationsOwnBytes(const PageBatch& batch, const std::vector<uint8_t>& page,
                                        const std::vector<uint8_t>& expected) {
    const std::vector<uint8_t> own = unadjusted_pages::OwnBytes(16);
    ComPtr<IStream> stream = StreamWithBytes(own);
    // The stream is handed over standing at 16, so a page written from offset 0 would overwrite
    // the application's bytes and fail the comparison below.
    ASSERT_HR_EQ(SeekTo(stream.get(), own.size()), S_OK);
    batch.app->HandOut(stream.get());
    EXPECT_HR_EQ(batch.send(page), S_OK);
    std::vector<uint8_t> held = own;
    held.insert(held.end(), expected.begin(), expected.end());
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), held);
    // The count covers the page alone, not the stream: for an expected page of 500 bytes the
    // message says 500 while the stream holds 516.
    EXPECT_EQ(batch.app->Messages().back().params.ulTransferredBytes, expected.size());
    // StreamBytes above put the position back, so this still sees where the transfer left the
    // stream.
    EXPECT_EQ(StreamPosition(stream.get()), held.size());
    batch.app->HandOut(nullptr);
}

void ExpectSharedByTwoPages(const PageBatch& batch, const std::vector<uint8_t>& first,
                            const std::vector<uint8_t>& second,
                            const std::vector<uint8_t>& firstExpected,
                            const std::vector<uint8_t>& secondExpected) {
    ComPtr<IStream> stream = EmptyStream();
    batch.app->HandOut(stream.get());
    EXPECT_HR_EQ(batch.send(first), S_OK);
    // Nothing moves the stream between the two sends, so the second page must start where the
    // first one ended.
    EXPECT_HR_EQ(batch.send(second), S_OK);
    std::vector<uint8_t> held = firstExpected;
    held.insert(held.end(), secondExpected.begin(), secondExpected.end());
    EXPECT_BYTES_EQ(StreamBytes(stream.get()), held);
    EXPECT_EQ(batch.app->Messages().back().params.ulTransferredBytes, secondExpected.size());
    batch.app->HandOut(nullptr);
}

void ExpectRefusingSeek(const PageBatch& batch, const std::vector<uint8_t>& page,
                        const std::vector<uint8_t>& expected) {
    ComPtr<FaultyStream> stream = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(stream);
    // The last argument makes the fault last: every Seek from the first on is refused, not just
    // that one.
    stream->FailNth(StreamOp::Seek, 1, STG_E_INVALIDFUNCTION, true);
    batch.app->HandOut(stream.get());
    EXPECT_HR_EQ(batch.send(page), S_OK);
    // Read through the inner stream, since StreamBytes seeks and the wrapper would refuse it.
    EXPECT_BYTES_EQ(StreamBytes(stream->inner()), expected);
    EXPECT_EQ(batch.app->Messages().back().params.ulTransferredBytes, expected.size());
    EXPECT_LE(stream->Calls(StreamOp::Seek), 1);
    batch.app->HandOut(nullptr);
}

std::vector<HRESULT> RefusalCodes() {
    return {HRESULT_FROM_WIN32(ERROR_INVALID_DATA), HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT),
            HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), HRESULT_FROM_WIN32(ERROR_UNSUPPORTED_TYPE)};
}

std::string RefusalCodeName(const ::testing::TestParamInfo<HRESULT>& info) {
    char name[16];
    std::snprintf(name, sizeof name, "x%08X", static_cast<unsigned>(info.param));
    return name;
}

std::vector<uint8_t> AdjustablePage(bool colour) {
    if (!colour)
        return unadjusted_pages::NormalPage(0);
    // Each channel steps by its own amount, so swapped channels or axes show: (1,0) is 0x0A0503,
    // (0,1) is 0x030907 and (1,1) is 0x0D0E0A. At 30 pixels a row has 90 bytes and 2 of padding.
    return test_bitmaps::BitmapBuilder(30, 12, 24)
        .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 0x0A0503 + y * 0x030907); })
        .Build();
}

void ExpectFailedFirstWriteStaysAFailure(const PageBatch& batch, const std::vector<uint8_t>& page,
                                         const std::vector<uint8_t>& next, HRESULT fault) {
    SCOPED_TRACE(test_printers::HResultText(fault));
    ComPtr<FaultyStream> stream = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(stream);
    stream->FailNth(StreamOp::Write, 1, fault);  // the first only: later writes succeed
    batch.app->HandOut(stream.get());
    EXPECT_HR_EQ(batch.send(page), fault);
    // Taken back before the next page, so that the checks on this stream concern the failed page
    // only.
    batch.app->HandOut(nullptr);
    // Later writes would succeed, so one call and an empty stream prove that nothing was retried
    // and no original bytes were copied after the fault.
    EXPECT_EQ(stream->Calls(StreamOp::Write), 1) << "writes after the failed one";
    EXPECT_EQ(StreamSize(stream->inner()), 0u);
    ASSERT_FALSE(batch.app->Messages().empty());
    const ReceivedMessage& end = batch.app->Messages().back();
    EXPECT_EQ(end.params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
    EXPECT_EQ(end.params.ulTransferredBytes, 0u);
    EXPECT_HR_EQ(batch.send(next), S_OK);
    ExpectReceived(*batch.app, next, "the next page, after the failure");
}

void ExpectDriverCountingInItsRecordFinishes(IWiaTransferCallback* callback, FakeItem* item,
                                             const FakeAppCallback& app,
                                             const std::vector<uint8_t>& page,
                                             const std::vector<uint8_t>& adjusted) {
    item->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_BMP);
    simulated::DriverOptions options;
    options.chunkBytes = 1000;
    options.countInRecord = true;
    // The application may already hold messages of earlier pages; the checks below look only past
    // this point.
    const size_t before = app.Messages().size();
    const simulated::TransferRecord result = simulated::RunDriverTransfer(callback, page, options);
    EXPECT_FALSE(result.countNeverReached);
    EXPECT_EQ(result.recordsRewritten, 0);
    // Rounded up, since the last write may be short: 2500 bytes take (2500 + 999) / 1000 = 3
    // writes.
    EXPECT_EQ(result.statusAnswers.size(), (page.size() + 999) / 1000);
    EXPECT_HR_EQ(result.endOfStreamAnswer, S_OK);
    ASSERT_EQ(app.Messages().size(), before + result.statusAnswers.size() + 1);
    // Stops one short of the end: the last message is the end of stream, whose count is not 0 and
    // which ExpectReceived checks.
    for (size_t i = before; i + 1 < app.Messages().size(); ++i)
        EXPECT_EQ(app.Messages()[i].params.ulTransferredBytes, 0u) << "status message " << i;
    ExpectReceived(app, adjusted, "the page of a driver that counts in its record");
}

void ExpectPreviewWriteFailureReturned(IWiaImageFilter* filter, FakeAppCallback& app,
                                       FakeItem* child, const std::vector<uint8_t>& bytes,
                                       HRESULT fault) {
    SCOPED_TRACE(test_printers::HResultText(fault));
    ComPtr<IStream> input = StreamWithBytes(bytes);
    ComPtr<FaultyStream> stream = FaultyStream::Create(EmptyStream().get());
    ASSERT_TRUE(input && stream);
    stream->FailNth(StreamOp::Write, 1, fault);
    app.HandOut(stream.get());
    EXPECT_HR_EQ(filter->FilterPreviewImage(0, child, {0, 0, 7, 5}, input.get()), fault);
    app.HandOut(nullptr);
    // As with a page, only the first Write fails, so a fallback copy of the input would show here
    // as a second call.
    EXPECT_EQ(stream->Calls(StreamOp::Write), 1) << "writes after the failed one";
    EXPECT_EQ(StreamSize(stream->inner()), 0u);
}

void ExpectPreviewArrivesAsGiven(IWiaImageFilter* filter, const FakeAppCallback& app,
                                 FakeItem* child, const std::vector<uint8_t>& bytes) {
    ComPtr<IStream> input = StreamWithBytes(bytes);
    ASSERT_TRUE(input);
    EXPECT_HR_EQ(filter->FilterPreviewImage(0, child, {0, 0, 7, 5}, input.get()), S_OK);
    // Unlike ExpectReceived, this looks at the stream only and at no message.
    ASSERT_NE(app.LastStream(), nullptr);
    EXPECT_BYTES_EQ(StreamBytes(app.LastStream()), bytes);
}

void ExpectFeederBatch(const PageBatch& batch, const std::vector<const char*>& between,
                       const std::vector<std::vector<uint8_t>>& adjusted) {
    // Checked first because adjusted is indexed without a bounds check. Two names give the order
    // normal 0, name, normal 1, name, normal 2, and so need three adjusted pages.
    ASSERT_EQ(adjusted.size(), between.size() + 1);
    size_t n = 0;
    for (const char* name : between) {
        EXPECT_HR_EQ(batch.send(unadjusted_pages::NormalPage(static_cast<int>(n))), S_OK)
            << "page " << n;
        ExpectReceived(*batch.app, adjusted[n], "normal page " + std::to_string(n));
        ++n;
        // The named page arrives unadjusted, yet the normal page after it must be adjusted again:
        // passing one page on must not switch the adjusting off for the batch.
        const unadjusted_pages::Page& page = unadjusted_pages::PageNamed(name);
        EXPECT_HR_EQ(batch.sendPage(page), S_OK) << name;
        ExpectReceived(*batch.app, page.bytes, name);
    }
    EXPECT_HR_EQ(batch.send(unadjusted_pages::NormalPage(static_cast<int>(n))), S_OK);
    ExpectReceived(*batch.app, adjusted[n], "the last page");
}
