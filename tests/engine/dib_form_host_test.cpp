// Host only (the GDI+ stand-in's call log): no refused DIB reaches the platform's decoder, nor
// any other GDI+ call; an adjusted colour DIB is decoded from the engine's file header stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "platform/host/gdiplus_host.h"
#include "tests/support/adjust_call.h"
#include "tests/support/malformed_bitmaps.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

using malformed_bitmaps::Named;

// Runs one adjustment of the DIB on the given route and hands back the names of the GDI+ calls it
// made; the result code goes out through `hr`, so a caller can judge both.
std::vector<std::string> CallsOfAdjusting(const std::vector<uint8_t>& dib, ColourRoute route,
                                          HRESULT* hr) {
    ComPtr<IStream> source = StreamWithBytes(dib);
    ComPtr<IStream> destination = EmptyStream();
    Adjustment adjustment{150, 300};
    adjustment.route = route;
    ULONG64 size = 0;
    // Started once both streams exist, so the list taken below covers the adjustment alone.
    host_gdiplus::StartCallLog();
    *hr = AdjustBitmapStreamCode(source.get(), destination.get(), adjustment, &size,
                                 SourceForm::kDib);
    return host_gdiplus::TakeCallLog();
}

TEST(DibFormDecoderHostTest, RefusedDibsMakeNoGdiplusCall) {
    for (const Named& row : malformed_bitmaps::RefusedDibs()) {
        // Starts as the opposite of the expected outcome, so a result never stored fails the test.
        HRESULT hr = S_OK;
        // The decoder is forced, since an empty log on a route that can bypass it would prove
        // little.
        const std::vector<std::string> calls =
            CallsOfAdjusting(row.bytes, ColourRoute::kDecoderWholePage, &hr);
        EXPECT_TRUE(FAILED(hr)) << row.name;
        // The message is built only on failure, when the list has an element, so `front()` is
        // valid.
        EXPECT_TRUE(calls.empty())
            << row.name << ": " << calls.size() << " GDI+ calls, first " << calls.front();
    }
}

TEST(DibFormDecoderHostTest, AnAdjustedColourDibIsDecodedFromAFile) {
    HRESULT hr = E_FAIL;
    // Plain 24-bit pixels can be drawn where they lie, hence the forced route.
    const std::vector<std::string> calls =
        CallsOfAdjusting(malformed_bitmaps::DibOf(malformed_bitmaps::Bitmap({9, 4, 24})),
                         ColourRoute::kDecoderWholePage, &hr);
    EXPECT_HR_EQ(hr, S_OK);
    // Only presence counts; other calls may surround it.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "GdipCreateBitmapFromStreamICM"), calls.end());
}

}  // namespace
