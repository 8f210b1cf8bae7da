// Helpers for the tests of the colour-matrix path and the locked-pixel writer: GDI+ started
// for the test's length, bitmaps decoded from files in memory, and the expected colour of a
// level drawn through the matrix.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/colour_matrix_path.h"
#include "engine/gdiplus_holders.h"
#include "engine/source_checks.h"
#include "platform/com_ptr.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace colour_tests {

// Starts GDI+ before each test and shuts it down after.
class GdiplusStarted : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_HR_EQ(session_.Start(), S_OK); }
    GdiplusSession session_;
};

// A bitmap decoded from a file, with the stream it came from (the platform may read the
// stream lazily, so the stream lives as long as the bitmap).
struct Decoded {
    ComPtr<IStream> stream;
    BitmapHolder bitmap;
    BITMAPINFOHEADER header{};
    HRESULT hr = E_FAIL;
};

inline void Decode(const std::vector<uint8_t>& file, Decoded* out) {
    out->stream = StreamWithBytes(file);
    std::memcpy(&out->header, file.data() + 14, sizeof(out->header));
    out->hr = out->bitmap.Create(out->stream.get(), TRUE);
}

inline BITMAPINFOHEADER InfoHeaderOf(const std::vector<uint8_t>& file) {
    BITMAPINFOHEADER header{};
    std::memcpy(&header, file.data() + 14, sizeof(header));
    return header;
}

// A bitmap file's bytes and where its parts lie, as ReadSourceView finds them.
inline SourceView FileViewOf(const std::vector<uint8_t>& file) {
    SourceView view;
    view.bytes = file.data();
    view.size = file.size();
    view.pixelsAt = test_bitmaps::ReadLe32(file, 10);
    return view;
}

// The page job the entry makes for the page `view` holds (its `header`) once the kind check has
// found its kind (none for a kind the engine does not take), as FindPlainColourPage is given it.
inline PageJob CheckedPageJob(const SourceView& view, IStream* destination,
                              const BITMAPINFOHEADER& header) {
    PageJob job;
    job.view = view;
    job.destination = destination;
    job.header = header;
    if (FAILED(CheckSourceKind(view, header, nullptr, &job.kind)))
        job.kind = nullptr;
    return job;
}

// The level `value` comes out as, through gain and offset: clamped to 0..1, to the nearest.
inline int ExpectedLevel(int value, ColourMatrixTerms terms) {
    float x = terms.gain * (static_cast<float>(value) / 255.0f) + terms.offset;
    if (!(x > 0.0f))
        x = 0.0f;
    if (x > 1.0f)
        x = 1.0f;
    return static_cast<int>(x * 255.0f + 0.5f);
}

// Two colour patterns for the tests' pages (0x00RRGGBB): every channel spread over its whole
// range across a few pixels, and channels stepping with each column and row.
inline uint32_t SpreadRgb(LONG x, LONG y) {
    const uint32_t r = (x * 37 + y * 11) % 256, g = (x * 5 + y * 71) % 256,
                   b = (255 - x * 29 - y * 3 + 512) % 256;
    return r << 16 | g << 8 | b;
}
inline uint32_t SteppedRgb(LONG x, LONG y) {
    return static_cast<uint32_t>((x * 40 + y) % 256) << 16 |
           static_cast<uint32_t>((y * 50 + x) % 256) << 8 | static_cast<uint32_t>(x * y % 256);
}

inline RECT Region(LONG left, LONG top, LONG width, LONG height) {
    return RECT{left, top, left + width, top + height};
}

}  // namespace colour_tests
