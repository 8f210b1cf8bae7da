// The read-only view the platform's decoder reads a page through: a head of its own, then the
// viewed bytes where they lie. Both builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/byte_view_stream.h"
#include "platform/com_ptr.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

// No value here occurs in kHead, so a byte that is read tells which part it came from. The vector
// is constant and outlives the tests' views, which are given a pointer into it.
const std::vector<uint8_t> kViewed = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
const BYTE kHead[] = {'B', 'M', 1, 2, 3};

// GoogleTest's fatal assertions need a function returning void, so a failure here is only recorded
// and the callers check the returned pointer before using it.
ComPtr<IStream> ViewWithHead() {
    ComPtr<IStream> view;
    EXPECT_HR_EQ(
        CreateByteViewStream(kViewed.data(), kViewed.size(), view.put(), kHead, sizeof(kHead)),
        S_OK);
    return view;
}

TEST(ByteViewStream, ReadsTheHeadThenTheBytesAcrossEveryBoundary) {
    std::vector<uint8_t> whole(kHead, kHead + sizeof(kHead));
    whole.insert(whole.end(), kViewed.begin(), kViewed.end());
    ComPtr<IStream> view = ViewWithHead();
    ASSERT_TRUE(view);
    EXPECT_EQ(StreamSize(view.get()), whole.size());
    // Starts run to two past the 15 bytes, where the seek must still succeed and the read give
    // S_OK with 0 bytes.
    EXPECT_BYTES_EQ(StreamBytes(view.get()), whole);
    // Every start and length, the head's end among them.
    for (size_t at = 0; at <= whole.size() + 2; ++at) {
        for (ULONG count : {1u, 3u, 7u, 40u}) {
            ASSERT_HR_EQ(SeekTo(view.get(), at), S_OK);
            BYTE got[40] = {};
            // A value no read here can return, so a Read that leaves the count unset is noticed.
            ULONG read = 99;
            ASSERT_HR_EQ(view->Read(got, count, &read), S_OK);
            // From 3, seven bytes are the head's last two and the first five viewed; from 14, a
            // request for 3 gets 1.
            const size_t expected =
                at < whole.size() ? std::min<size_t>(count, whole.size() - at) : 0;
            ASSERT_EQ(read, expected) << "at " << at << ", " << count << " asked";
            EXPECT_BYTES_EQ(std::vector<uint8_t>(got, got + read),
                            std::vector<uint8_t>(whole.begin() + std::min(at, whole.size()),
                                                 whole.begin() + std::min(at, whole.size()) + read))
                << "at " << at << ", " << count << " asked";
        }
    }
    // A clone reads from where the view stands, on its own position.
    ASSERT_HR_EQ(SeekTo(view.get(), 4), S_OK);
    ComPtr<IStream> clone;
    // Position 4 is the head's last byte, so the clone's two bytes, 3 and 10, straddle the
    // boundary, and the view must still stand at 4 afterwards.
    ASSERT_HR_EQ(view->Clone(clone.put()), S_OK);
    BYTE two[2] = {};
    ULONG read = 0;
    ASSERT_HR_EQ(clone->Read(two, 2, &read), S_OK);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(two[0], 3);
    EXPECT_EQ(two[1], 10);
    EXPECT_EQ(StreamPosition(view.get()), 4u);
}

TEST(ByteViewStream, IsReadOnlyAndRefusesBadArguments) {
    ComPtr<IStream> view = ViewWithHead();
    ASSERT_TRUE(view);
    // Starts nonzero to show that the refused write itself reports 0.
    ULONG written = 7;
    EXPECT_HR_EQ(view->Write(kHead, 1, &written), STG_E_ACCESSDENIED);
    EXPECT_EQ(written, 0u);
    ULARGE_INTEGER size;
    size.QuadPart = 1;
    EXPECT_HR_EQ(view->SetSize(size), STG_E_ACCESSDENIED);
    EXPECT_EQ(StreamSize(view.get()), sizeof(kHead) + kViewed.size());

    ComPtr<IStream> none;
    // One byte more than the longest head accepted.
    const BYTE longHead[kMostViewHeadBytes + 1] = {};
    EXPECT_HR_EQ(CreateByteViewStream(kViewed.data(), 1, none.put(), longHead, sizeof(longHead)),
                 E_INVALIDARG);
    // A null pointer with a nonzero length is refused, for the viewed bytes here and for the head
    // in the next call.
    EXPECT_HR_EQ(CreateByteViewStream(nullptr, 1, none.put()), E_INVALIDARG);
    EXPECT_HR_EQ(CreateByteViewStream(kViewed.data(), 1, none.put(), nullptr, 2), E_INVALIDARG);
    EXPECT_HR_EQ(CreateByteViewStream(kViewed.data(), 1, nullptr), E_INVALIDARG);
    // None of the refused calls may have handed out a stream.
    EXPECT_FALSE(none);
    // Nothing at all to view is an empty stream.
    ASSERT_HR_EQ(CreateByteViewStream(nullptr, 0, none.put()), S_OK);
    EXPECT_EQ(StreamSize(none.get()), 0u);
}

}  // namespace
