// A check shared by the tests of pages handed over by their buffer (at its limit, or refused
// memory).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/doubles/fake_app_callback.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"

// After the application's stream `failing` refused its `failingWrite`-th write: nothing was
// written after it, the stream holds the first `heldBytes` of `page` and no other byte, and the
// end of stream told the application that size.
inline void ExpectStartOfPageHeld(FaultyStream* failing, int failingWrite,
                                  const std::vector<uint8_t>& page, size_t heldBytes,
                                  const FakeAppCallback& app) {
    EXPECT_EQ(failing->Calls(StreamOp::Write), failingWrite) << "written after the failure";
    const std::vector<uint8_t> held = StreamBytes(failing->inner());
    ASSERT_EQ(held.size(), heldBytes);
    EXPECT_TRUE(std::equal(held.begin(), held.end(), page.begin()))
        << "the stream holds something other than the start of the page";
    ASSERT_FALSE(app.Messages().empty());
    const ReceivedMessage& end = app.Messages().back();
    EXPECT_EQ(end.params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
    EXPECT_EQ(end.params.ulTransferredBytes, held.size());
}
