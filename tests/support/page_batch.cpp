#include "tests/support/page_batch.h"

#include <gtest/gtest.h>

#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

DriverResult SendPage(IWiaTransferCallback* callback, FakeItem* item,
                      const std::vector<uint8_t>& bytes, const GUID& format, HRESULT endStatus) {
    item->SetGuid(WIA_IPA_FORMAT, format);
    DriverOptions options;
    options.chunkBytes = 100;
    options.endStatus = endStatus;
    return RunDriverTransfer(callback, bytes, options);
}

DriverResult SendPage(IWiaTransferCallback* callback, FakeItem* item,
                      const unadjusted_pages::Page& page) {
    return SendPage(callback, item, page.bytes, page.bitmapFormat ? WiaImgFmt_BMP : page.format,
                    static_cast<HRESULT>(page.endStatus));
}

void ExpectReceived(const FakeAppCallback& app, const std::vector<uint8_t>& expected,
                    const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_NE(app.LastStream(), nullptr);
    EXPECT_BYTES_EQ(StreamBytes(app.LastStream()), expected);
    ASSERT_FALSE(app.Messages().empty());
    const ReceivedMessage& end = app.Messages().back();
    EXPECT_EQ(end.params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
    EXPECT_EQ(end.params.ulTransferredBytes, expected.size());
}
