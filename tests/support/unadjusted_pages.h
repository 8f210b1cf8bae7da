// Pages the filter does not adjust and hands on as the driver wrote them: every kind of refusal
// of the engine's source check, a file the platform's decoder refuses, an empty and an
// incomplete page, a page whose end of stream reports a paper jam, document and vendor formats
// the filter does not list, a placeholder header never rewritten, JPEG and EXIF items the JPEG
// form refuses and a bitmap item holding a JPEG file, the same for PNG and TIFF. And the
// pages of a feeder batch around them, which are adjusted. Shared by the doubles' tests (both
// builds) and the real module's under Wine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com_api.h"

namespace unadjusted_pages {

// The status a jammed page's end of stream carries (WIA_ERROR_PAPER_JAM).
constexpr uint32_t kPaperJam = 0x80210002u;

struct Page {
    const char* name;
    std::vector<uint8_t> bytes;
    // The code the filter's trace line names: the engine's verdict, or the driver's status.
    uint32_t cause;
    // The engine's check that refuses the page, as the trace line names it (none for the jam).
    const char* check = nullptr;
    // The end of stream's status (S_OK but for the jam).
    uint32_t endStatus = 0;
    // The item's transfer format: the bitmap file's, or `format` (an id the filter does not
    // list, JPEG, EXIF, PNG, TIFF).
    GUID format = {};
    bool bitmapFormat = true;
};

std::vector<Page> Pages();
// The pages a preview can be: those whose refusal is the engine's (a preview has no end of
// stream, so the jam is a transfer's alone).
std::vector<Page> PreviewPages();
// Test names and messages show the page's name, not its bytes.
void PrintTo(const Page& page, std::ostream* out);
// The page's name, as a parameterised test's name.
std::string PageName(const ::testing::TestParamInfo<Page>& info);
// The page of that name (a test failure and the first page when there is none).
const Page& PageNamed(const char* name);

// What an application's stream holds of its own before the image: `count` bytes of a pattern.
std::vector<uint8_t> OwnBytes(size_t count);

// The settings of a batch, and one of its normal pages (an 8-bit page, different for each n).
constexpr LONG kBrightness = 150;
constexpr LONG kContrast = 300;
std::vector<uint8_t> NormalPage(int n);

}  // namespace unadjusted_pages
