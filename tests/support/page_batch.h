// The pages of a feeder batch as the driver double sends them through one filter object, each
// with its item's transfer format and the status of its end of stream, and what the
// application must hold after each. For the doubles' tests and the real module's alike.
#pragma once

#include <cstdint>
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
