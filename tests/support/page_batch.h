// The pages of a feeder batch as the driver double sends them through one filter object, each
// with its item's transfer format and the status of its end of stream, and what the
// application must hold after each. For the doubles' tests and the real module's alike.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/wia_api.h"
#include "tests/doubles/fake_app_callback.h"
#include "tests/doubles/fake_item.h"
#include "tests/support/unadjusted_pages.h"
#include "tools/common/simulated_driver.h"

// One page through `callback` (the filter's driver side) in writes of 100 bytes, `item`
// announcing `format` for it; what the driver was told. The driver's record must come back
// from every call byte for byte as the driver passed it.
simulated::TransferRecord SendPage(IWiaTransferCallback* callback, FakeItem* item,
                                   const std::vector<uint8_t>& bytes,
                                   const GUID& format = WiaImgFmt_BMP, HRESULT endStatus = S_OK);
// A page of the table, with its own format and end-of-stream status.
simulated::TransferRecord SendPage(IWiaTransferCallback* callback, FakeItem* item,
                                   const unadjusted_pages::Page& page);

// The application's latest stream holds `expected`, whose size its last end of stream told.
void ExpectReceived(const FakeAppCallback& app, const std::vector<uint8_t>& expected,
                    const std::string& what);

// One batch through a filter object, the doubles' or the real module's: `send` sends one page
// (starting the batch before the first) and gives the driver's answer to its end of stream.
struct PageBatch {
    FakeAppCallback* app = nullptr;
    std::function<HRESULT(const std::vector<uint8_t>& page)> send;
    // A page of the table, with its own format and end-of-stream status.
    std::function<HRESULT(const unadjusted_pages::Page& page)> sendPage;
};

// A feeder batch: a normal page (NormalPage(n)) before each of the table's pages named in
// `between` and one after the last; each normal page arrives as `adjusted[n]`, each named page
// as the driver wrote it, and every answer is S_OK.
void ExpectFeederBatch(const PageBatch& batch, const std::vector<const char*>& between,
                       const std::vector<std::vector<uint8_t>>& adjusted);

// Where a page goes in the application's stream, for a page that must arrive as `expected`:
// after 16 bytes of the application's own, positioned after them, which stay; the stream then
// stands after the page.
void ExpectAfterTheApplicationsOwnBytes(const PageBatch& batch, const std::vector<uint8_t>& page,
                                        const std::vector<uint8_t>& expected);
// Two pages into one stream: both stay, one after the other.
void ExpectSharedByTwoPages(const PageBatch& batch, const std::vector<uint8_t>& first,
                            const std::vector<uint8_t>& second,
                            const std::vector<uint8_t>& firstExpected,
                            const std::vector<uint8_t>& secondExpected);
// A stream that refuses every Seek (a pipe, an upload): the page arrives whole, without a Seek
// after the one that asked where the stream stands.
void ExpectRefusingSeek(const PageBatch& batch, const std::vector<uint8_t>& page,
                        const std::vector<uint8_t>& expected);

// The codes of the engine's own refusals (ERROR_INVALID_DATA, ERROR_INVALID_PIXEL_FORMAT,
// ERROR_FILE_TOO_LARGE, ERROR_UNSUPPORTED_TYPE, as HRESULTs), which an application's stream
// may answer as well: a file-backed one answers ERROR_FILE_TOO_LARGE at a file system's limit.
std::vector<HRESULT> RefusalCodes();
// A parameterised test's name for one of them ("x8007000D").
std::string RefusalCodeName(const ::testing::TestParamInfo<HRESULT>& info);

// An adjustable page of each path: 8-bit (the grey tone table) or 24-bit (the colour matrix).
std::vector<uint8_t> AdjustablePage(bool colour);

// An adjustable `page` into an application stream whose first Write fails with `fault`,
// storing nothing, and whose later writes succeed: a failure, whatever the code. The driver is
// told `fault`, the application 0 bytes, and nothing reaches the stream after the failed
// write; the next page (`next`) stops nothing more and arrives as the driver wrote it, since a
// failure stops the adjusting for the rest of the transfer.
void ExpectFailedFirstWriteStaysAFailure(const PageBatch& batch, const std::vector<uint8_t>& page,
                                         const std::vector<uint8_t>& next, HRESULT fault);

// A driver that keeps its running count in its own status record and writes until the count
// reaches the page's size finishes in as many writes as the page takes, with its record left as
// it passed it; the application's status messages say 0 and its end of stream the size of
// `adjusted`, which its stream holds.
void ExpectDriverCountingInItsRecordFinishes(IWiaTransferCallback* callback, FakeItem* item,
                                             const FakeAppCallback& app,
                                             const std::vector<uint8_t>& page,
                                             const std::vector<uint8_t>& adjusted);

// An adjustable preview into an application stream whose first Write fails with `fault`:
// FilterPreviewImage returns `fault` and nothing is copied after it.
void ExpectPreviewWriteFailureReturned(IWiaImageFilter* filter, FakeAppCallback& app,
                                       FakeItem* child, const std::vector<uint8_t>& bytes,
                                       HRESULT fault);

// A preview of `bytes` that the engine will not adjust reaches the application as given.
void ExpectPreviewArrivesAsGiven(IWiaImageFilter* filter, const FakeAppCallback& app,
                                 FakeItem* child, const std::vector<uint8_t>& bytes);
