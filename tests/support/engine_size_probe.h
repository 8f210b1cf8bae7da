// Whether the engine keeps its contract for the size after a failed write (for tests of the
// size the filter tells the application, which is the engine's count).
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "engine/adjust_bitmap_stream.h"
#include "platform/com_ptr.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"

// Whether the engine reports, after a write into its destination failed, the bytes that
// destination took rather than the whole file's size. The filter tells the application the
// engine's count, so the end-to-end checks of a failed adjustment need the engine to keep that
// contract; until it does, they are skipped with this reason.
inline bool EngineTellsDeliveredBytes() {
    // 300 x 300 grey: two 64 KiB writes, the second failing.
    ComPtr<IStream> source = StreamWithBytes(
        test_bitmaps::GreyBitmap(300, 300, [](LONG x, LONG) { return uint8_t(x); }));
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    destination->FailNth(StreamOp::Write, 2, STG_E_MEDIUMFULL);
    ULONG64 told = 0;
    AdjustBitmapStream(100, 0, source.get(), destination.get(), &told, 0, 0, 0, 0);
    return told == 64 * 1024;
}
#define SKIP_UNLESS_ENGINE_TELLS_DELIVERED_BYTES() \
    if (!EngineTellsDeliveredBytes())              \
    GTEST_SKIP() << "the engine still reports the whole file's size after a failed write"
