// One filter object called from two threads at once, which the service never does but a
// caller could: the call that meets the other at work is refused with
// HRESULT_FROM_WIN32(ERROR_BUSY), and no stream is used after its release or released twice.
// The host-tsan build runs these under ThreadSanitizer.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/bstr.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/test_printers.h"
#include "tools/common/simulated_driver.h"

namespace {

const HRESULT kBusy = HRESULT_FROM_WIN32(ERROR_BUSY);

class FilterThreadsTest : public AcquisitionTest {
  protected:
    IWiaTransferCallback* Filter() { return AsCallback(filter.get()); }
};

// Deterministic: a call made while the filter is inside its call to the application (the
// application's double calls back into the filter) meets the other call at work.
TEST_F(FilterThreadsTest, ACallWhileAnotherIsAtWorkIsRefusedAndChangesNothing) {
    Initialise(100, 0);
    const Bstr name(L"Flatbed");
    const Bstr fullName(L"0000\\Root\\Flatbed");
    const std::vector<uint8_t> page =
        test_bitmaps::GreyBitmap(16, 8, [](LONG x, LONG) { return uint8_t(10 * x); });

    // Inside the application's GetNextStream: the driver's messages are refused.
    HRESULT during = S_OK;
    WiaTransferParams status = {WIA_TRANSFER_MSG_STATUS, 50, 100, S_OK};
    app->DuringCalls([&] { during = Filter()->TransferCallback(0, &status); });
    ComPtr<IStream> driverStream;
    ASSERT_HR_EQ(Filter()->GetNextStream(0, name.get(), fullName.get(), driverStream.put()), S_OK);
    EXPECT_HR_EQ(during, kBusy);
    EXPECT_TRUE(app->Messages().empty()) << "a refused message must not reach the application";
    EXPECT_EQ(status.ulTransferredBytes, 100u);
    EXPECT_TRUE(filter->HasCurrentFilterStream());

    // Inside the application's TransferCallback at the end of the stream: a new image is
    // refused, with no stream handed out.
    HRESULT nextStream = S_OK;
    IStream* refused = reinterpret_cast<IStream*>(static_cast<uintptr_t>(0x10));
    app->DuringCalls(
        [&] { nextStream = Filter()->GetNextStream(0, name.get(), fullName.get(), &refused); });
    ULONG written = 0;
    ASSERT_HR_EQ(driverStream->Write(page.data(), static_cast<ULONG>(page.size()), &written), S_OK);
    WiaTransferParams end = {WIA_TRANSFER_MSG_END_OF_STREAM, 100, page.size(), S_OK};
    EXPECT_HR_EQ(Filter()->TransferCallback(0, &end), S_OK);
    EXPECT_HR_EQ(nextStream, kBusy);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(app->GetNextStreamCalls(), 1);
    app->DuringCalls(nullptr);
    driverStream.reset();

    // The image the refused calls met came through whole, and so does the next one.
    ASSERT_EQ(app->Streams().size(), 1u);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), EngineResult(page, 100, 0));
    EXPECT_FALSE(filter->IsStopped());
    EXPECT_HR_EQ(simulated::RunDriverTransfer(Filter(), page).endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), EngineResult(page, 100, 0));
}

// GetNextStream on one thread against TransferCallback on another, many times over: every call
// is served or refused as busy, and every reference is given back.
TEST_F(FilterThreadsTest, GetNextStreamRacingTransferCallback) {
    for (const LONG brightness : {0, 100}) {
        SCOPED_TRACE(brightness ? "adjusting" : "pass-through");
        Initialise(brightness, 0);
        constexpr int kRounds = 2000;
        std::atomic<bool> go{false};
        std::atomic<int> unexpected{0};
        std::atomic<int> busy{0};
        std::thread driver([&] {
            const Bstr name(L"Flatbed");
            const Bstr fullName(L"0000\\Root\\Flatbed");
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                IStream* stream = nullptr;
                const HRESULT hr = Filter()->GetNextStream(0, name.get(), fullName.get(), &stream);
                if (hr == kBusy && !stream)
                    ++busy;
                else if (hr != S_OK || !stream)
                    ++unexpected;
                if (stream)
                    stream->Release();
            }
        });
        std::thread messages([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                WiaTransferParams params = {
                    i % 2 ? WIA_TRANSFER_MSG_END_OF_STREAM : WIA_TRANSFER_MSG_STATUS, 50, 10, S_OK};
                const HRESULT hr = Filter()->TransferCallback(0, &params);
                // An adjusting end of stream over an empty buffer fails as the engine says.
                if (hr == kBusy)
                    ++busy;
                else if (hr != S_OK && !(brightness && FAILED(hr)))
                    ++unexpected;
            }
        });
        go = true;
        driver.join();
        messages.join();
        EXPECT_EQ(unexpected.load(), 0);
        // Not asserted: how often the two met (the machine decides). Printed for the record.
        RecordProperty(brightness ? "busy_adjusting" : "busy_pass_through", busy.load());
        filter.reset();
        for (const ComPtr<IStream>& s : app->Streams())
            EXPECT_EQ(ReferencesOf(s.get()), 1u);
        app->ForgetStreams();
    }
}

}  // namespace
