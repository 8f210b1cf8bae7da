// The pages of a feeder batch as the driver double sends them through one filter object, each
// with its item's transfer format and the status of its end of stream, and what the
// application must hold after each. For the doubles' tests and the real module's alike.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/wia_api.h"
#include "tests/doubles/fake_app_callback.h"
#include "tests/doubles/fake_driver.h"
#include "tests/doubles/fake_item.h"
#include "tests/support/unadjusted_pages.h"

// One page through `callback` (the filter's driver side) in writes of 100 bytes, `item`
// announcing `format` for it; what the driver was told.
DriverResult SendPage(IWiaTransferCallback* callback, FakeItem* item,
                      const std::vector<uint8_t>& bytes, const GUID& format = WiaImgFmt_BMP,
                      HRESULT endStatus = S_OK);
// A page of the table, with its own format and end-of-stream status.
DriverResult SendPage(IWiaTransferCallback* callback, FakeItem* item,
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

// A preview of `bytes` that the engine will not adjust reaches the application as given.
void ExpectPreviewArrivesAsGiven(IWiaImageFilter* filter, const FakeAppCallback& app,
                                 FakeItem* child, const std::vector<uint8_t>& bytes);
