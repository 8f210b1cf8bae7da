// Host only: the heap seam shows that the grey path allocates nothing before its checks,
// reports a refused allocation as E_OUTOFMEMORY and frees everything on every path.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "engine/grey_row_map.h"
#include "platform/host/fault_injection.h"
#include "tests/engine/grey_pixel_buffer.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/sentinels.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

using host_faults::Kind;

namespace {

class GreyMemoryHost : public ::testing::Test {
  protected:
    void SetUp() override { host_faults::Reset(); }
    void TearDown() override { host_faults::Reset(); }

    std::vector<uint8_t> source_ =
        test_bitmaps::GreyBitmap(9, 6, [](LONG x, LONG y) { return static_cast<uint8_t>(x * y); });
};

TEST_F(GreyMemoryHost, RefusedHeapBlocksGiveOutOfMemoryWithoutLeaks) {
    struct Block {
        const char* name;
        bool opaque;  // a stream that cannot be read in place: its page is read into a block
        int k;
    };
    // The page's bytes are read where they lie: the writer's block is the only one then.
    for (const Block& b : {Block{"in place: the writer's block", false, 1},
                           Block{"opaque: the page's copy", true, 1},
                           Block{"opaque: the writer's block", true, 2}}) {
        SCOPED_TRACE(b.name);
        ComPtr<IStream> in = StreamWithBytes(source_);
        if (b.opaque)
            in = ComPtr<IStream>::copy(FaultyStream::Create(in.get()).get());
        ComPtr<IStream> out = EmptyStream();
        const size_t live = host_faults::LiveBytes();
        host_faults::FailNth(Kind::HeapAlloc, b.k);
        ULONG64 size = kSentinelSize;
        EXPECT_HR_EQ(AdjustBitmapStreamCode(in.get(), out.get(), {10, 10}, &size), E_OUTOFMEMORY);
        EXPECT_EQ(host_faults::LiveBytes(), live);
        EXPECT_EQ(size, 0u);  // failed, with nothing written
        EXPECT_EQ(StreamSize(out.get()), 0u);
    }
}

TEST_F(GreyMemoryHost, CleanAndFailedRunsLeaveNoBlockBehind) {
    ComPtr<IStream> in = StreamWithBytes(source_);
    ComPtr<IStream> out = EmptyStream();
    ULONG64 size = 0;
    // The first run grows the destination; later runs, from its start again, overwrite it in
    // place.
    ASSERT_HR_EQ(AdjustBitmapStreamCode(in.get(), out.get(), {0, 0, {1, 1, 3, 3}}, &size), S_OK);
    const size_t live = host_faults::LiveBytes();
    ASSERT_HR_EQ(SeekTo(out.get(), 0), S_OK);
    ASSERT_HR_EQ(AdjustBitmapStreamCode(in.get(), out.get(), {0, 0, {1, 1, 3, 3}}, &size), S_OK);
    EXPECT_EQ(host_faults::LiveBytes(), live);
    // One block a run, the writer's (was two: the pixels were read through a block of their own).
    EXPECT_EQ(host_faults::CallCount(Kind::HeapAlloc), 2);

    ASSERT_HR_EQ(SeekTo(out.get(), 0), S_OK);
    host_faults::FailNth(Kind::StreamWrite, 1, E_FAIL);  // the file's one Write
    EXPECT_HR_EQ(AdjustBitmapStreamCode(in.get(), out.get(), {0, 0, {1, 1, 3, 3}}, &size), E_FAIL);
    EXPECT_EQ(host_faults::LiveBytes(), live);
}

TEST_F(GreyMemoryHost, MalformedHeadersAllocateNothing) {
    const std::vector<uint8_t> bad =
        test_bitmaps::BitmapBuilder(5, 3, 8)
            .EditHeaders([](BITMAPFILEHEADER&, BITMAPINFOHEADER& info) { info.biSizeImage = 5; })
            .Build();
    ComPtr<IStream> in = StreamWithBytes(bad);
    ComPtr<IStream> out = EmptyStream();
    host_faults::Reset();
    ULONG64 size = kSentinelSize;
    EXPECT_HR_EQ(AdjustBitmapStreamCode(in.get(), out.get(), {0, 0}, &size),
                 HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_EQ(host_faults::CallCount(Kind::HeapAlloc), 0);
    EXPECT_EQ(AdjustGreyPixels(in.get(), 0, 0, RECT{0, 0, 2, 2}), nullptr);
    EXPECT_EQ(host_faults::CallCount(Kind::HeapAlloc), 0);
}

}  // namespace
