#include "tests/support/unadjusted_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/bitmap_builder.h"
#include "tests/support/hostile_bitmaps.h"

namespace unadjusted_pages {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kInvalidData = 0x8007000Du;         // HRESULT_FROM_WIN32(ERROR_INVALID_DATA)
constexpr uint32_t kInvalidPixelFormat = 0x800707D0u;  // ..(ERROR_INVALID_PIXEL_FORMAT)
constexpr uint32_t kDecoderRefusal = 0x8007065Eu;      // ..(ERROR_UNSUPPORTED_TYPE)

// Format ids of no published format: what a vendor's driver may announce for its document
// formats or its own encodings. The filter lists none of them.
const GUID kVendorDocument = {
    0x5D1E7A40, 0x2C3B, 0x4F6A, {0x8E, 0x91, 0x0A, 0xB2, 0xC3, 0xD4, 0xE5, 0x01}};
const GUID kVendorImage = {
    0x5D1E7A40, 0x2C3B, 0x4F6A, {0x8E, 0x91, 0x0A, 0xB2, 0xC3, 0xD4, 0xE5, 0x02}};

Bytes Text(const char* text) {
    Bytes bytes;
    for (const char* c = text; *c; ++c)
        bytes.push_back(static_cast<uint8_t>(*c));
    return bytes;
}

Bytes Colour(LONG width, LONG height) {
    return test_bitmaps::BitmapBuilder(width, height, 24)
        .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 0x030507 + y * 0x110D0B); })
        .Build();
}

Bytes Grey(LONG width, LONG height, int seed) {
    return test_bitmaps::GreyBitmap(width, height, [seed](LONG x, LONG y) {
        return static_cast<uint8_t>(x * 7 + y * 3 + seed * 40);
    });
}

// The check of the bytes that are no bitmap file, as the trace line names it.
constexpr const char* kNoSignature = "no bitmap file signature";
// The check of a file shorter than a bitmap file's headers.
constexpr const char* kCutShort = "a header cut short";

Page Listed(const char* name, Bytes bytes, uint32_t cause, const char* check) {
    Page page;
    page.name = name;
    page.bytes = std::move(bytes);
    page.cause = cause;
    page.check = check;
    return page;
}

Page Unlisted(const char* name, Bytes bytes, const GUID& format, const char* check) {
    Page page = Listed(name, std::move(bytes), kInvalidData, check);
    page.format = format;
    page.bitmapFormat = false;
    return page;
}

}  // namespace

std::vector<Page> PreviewPages() {
    std::vector<Page> pages;
    for (Page& page : Pages())
        if (page.endStatus == 0)
            pages.push_back(std::move(page));
    return pages;
}

std::vector<Page> Pages() {
    std::vector<Page> pages;
    pages.push_back(Listed("empty", {}, kInvalidData, kCutShort));
    pages.push_back(Listed("not_a_bitmap", Bytes(300, 0xEE), kInvalidData, kNoSignature));
    pages.push_back(
        Listed("four_bit",
               test_bitmaps::BitmapBuilder(9, 5, 4)
                   .Fill([](LONG x, LONG y) { return static_cast<uint32_t>((x + y) % 16); })
                   .Build(),
               kInvalidPixelFormat, "a bit count or compression not adjusted"));
    {
        // Half of the pixel rows never arrived.
        Bytes cut = Colour(20, 12);
        cut.resize(54 + 12 * 60 / 2);
        pages.push_back(Listed("incomplete", cut, kInvalidData, "pixel data that has not arrived"));
    }
    {
        // The driver wrote zeros for the headers, meaning to rewrite them at the end, and did
        // not.
        Bytes placeholder = Grey(16, 8, 1);
        std::fill(placeholder.begin(), placeholder.begin() + 54, 0);
        pages.push_back(Listed("placeholder_header", placeholder, kInvalidData, kNoSignature));
    }
    // A 52-byte info header, which every platform's decoder refuses.
    pages.push_back(Listed(
        "decoder_refuses",
        test_bitmaps::BitmapBuilder(6, 4, 24)
            .InfoHeaderSize(52)
            .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 0x102030 + y * 0x0A0B0C); })
            .Build(),
        kDecoderRefusal, "the platform's decoder refuses the file"));
    {
        // A whole page, but the end of stream reports a jam.
        Page jam = Listed("paper_jam", Grey(24, 10, 2), kPaperJam, nullptr);
        jam.endStatus = kPaperJam;
        pages.push_back(jam);
    }
    pages.push_back(Unlisted("pdf_a",
                             Text("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\n"
                                  "endobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n"),
                             kVendorDocument, kNoSignature));
    {
        Bytes xps = {'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0};
        const Bytes name = Text("FixedDocumentSequence.fdseq");
        xps.insert(xps.end(), name.begin(), name.end());
        pages.push_back(Unlisted("xps", xps, kVendorDocument, kCutShort));
    }
    pages.push_back(Unlisted(
        "jbig2", {0x97, 'J', 'B', '2', '\r', '\n', 0x1A, '\n', 0x01, 0, 0, 0, 1, 0, 0, 0, 0x30},
        kVendorDocument, kCutShort));
    pages.push_back(Unlisted("vendor_jpeg", hostile_bitmaps::SmallJpeg(), kVendorImage, kCutShort));
    // JPEG items the JPEG form refuses, and a bitmap item holding a JPEG file.
    pages.push_back(Unlisted("jpeg_item_holding_text", Text("not a JPEG: a line of text\n"),
                             WiaImgFmt_JPEG, "no SOI marker"));
    pages.push_back(Unlisted("exif_item_without_a_scan", hostile_bitmaps::SmallJpeg(),
                             WiaImgFmt_EXIF, "no scan"));
    pages.push_back(
        Listed("bitmap_item_holding_jpeg", hostile_bitmaps::SmallJpeg(), kInvalidData, kCutShort));
    // PNG items the PNG form refuses, and a bitmap item holding a PNG file.
    pages.push_back(Unlisted("png_item_holding_text", Text("not a PNG: a line of text\n"),
                             WiaImgFmt_PNG, "no PNG signature"));
    pages.push_back(Unlisted("png_item_without_image_data", hostile_bitmaps::SmallPng(),
                             WiaImgFmt_PNG, "no IDAT"));
    pages.push_back(
        Listed("bitmap_item_holding_png", hostile_bitmaps::SmallPng(), kInvalidData, kCutShort));
    // A TIFF item the TIFF form refuses, and a bitmap item holding a TIFF file.
    pages.push_back(Unlisted("tiff_item_holding_text", Text("not a TIFF: a line of text\n"),
                             WiaImgFmt_TIFF, "no TIFF signature"));
    pages.push_back(Listed("bitmap_item_holding_tiff", hostile_bitmaps::SmallTiff(), kInvalidData,
                           kNoSignature));
    return pages;
}

void PrintTo(const Page& page, std::ostream* out) {
    *out << page.name << " (" << page.bytes.size() << " bytes)";
}

std::string PageName(const ::testing::TestParamInfo<Page>& info) {
    return info.param.name;
}

const Page& PageNamed(const char* name) {
    static const std::vector<Page> pages = Pages();
    for (const Page& page : pages)
        if (std::string(page.name) == name)
            return page;
    ADD_FAILURE() << "no page " << name;
    return pages.front();
}

std::vector<uint8_t> OwnBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(0xC0 + i % 37);
    return bytes;
}

std::vector<uint8_t> NormalPage(int n) {
    return Grey(30 + n, 12, n);
}

}  // namespace unadjusted_pages
