// Pages of the kinds the engine does not adjust, each beside a grey page it does: kept byte
// for byte (strips and tags), with the reason the layout gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "engine/tiff/tiff_layout.h"
#include "engine/tiff/tiff_page.h"
#include "platform/com_ptr.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/tiff/tiff_test_files.h"

namespace {

// Turns a plain grey page into each kind the engine leaves alone, puts it second in a file behind
// a page that is adjusted, and compares it before and after. The layout is read twice, once from
// the source for the reason and once from the output for the bytes. Strips and values may move, so
// both are looked up through each file's own offsets. What must agree is the content, the byte
// counts and the order of the entries.
struct KeptKindCase {
    const char* name;
    std::function<void(TestTiffPage&)> make;
    const char* why;
};

void PrintTo(const KeptKindCase& c, std::ostream* out) {
    *out << c.name << " (kept: " << c.why << ")";
}

// Most rows change tags alone and leave the grey page's strips as they are, even where the kind
// would need more bytes. That is enough, since a kept strip is copied by its byte count and not
// decoded.
std::vector<KeptKindCase> KeptKinds() {
    return {
        {"Cmyk", [](TestTiffPage& p) { p.samples = 4, p.photometric = 5; },
         "photometric interpretation not grey, RGB or palette"},
        {"YCbCr", [](TestTiffPage& p) { p.samples = 3, p.photometric = 6; },
         "photometric interpretation not grey, RGB or palette"},
        {"CieLab", [](TestTiffPage& p) { p.samples = 3, p.photometric = 8; },
         "photometric interpretation not grey, RGB or palette"},
        {"FloatGrey",
         [](TestTiffPage& p) {
             // Tag 339 is SampleFormat, and 3 means floating point. Without it the page would be
             // one of 32-bit integers and kept for its sample size instead.
             p.bits = 32;
             p.extra.push_back({339, kTiffShort, {3}, {}});
         },
         "samples not unsigned integers"},
        {"FourBitGrey", [](TestTiffPage& p) { p.bits = 4; }, "samples of other than 8 or 16 bits"},
        {"TwelveBitRgb", [](TestTiffPage& p) { p.samples = 3, p.photometric = 2, p.bits = 12; },
         "samples of other than 8 or 16 bits"},
        {"PlanarRgb",
         [](TestTiffPage& p) {
             p.samples = 3, p.photometric = 2;
             p.extra.push_back({284, kTiffShort, {2}, {}});
             // Three planes of two strips each.
             p.strips.insert(p.strips.end(), p.strips.begin(), p.strips.end());
             p.strips.insert(p.strips.end(), p.strips.begin(), p.strips.begin() + 2);
         },
         "planar configuration not 1"},
        {"JpegCompressed", [](TestTiffPage& p) { p.compression = 7; },
         "compression other than none, LZW, PackBits or Deflate"},
        {"Group4", [](TestTiffPage& p) { p.bits = 1, p.compression = 4; }, "1-bit page"},
        {"PredictorWithoutLzw", [](TestTiffPage& p) { p.predictor = 2; },
         "predictor other than horizontal differencing with LZW or Deflate"},
        {"GreyWithAlpha",
         [](TestTiffPage& p) {
             p.samples = 2;
             // Tag 338 is ExtraSamples, and 2 marks the second sample as alpha.
             p.extra.push_back({338, kTiffShort, {2}, {}});
         },
         "samples other than grey, RGB or RGB with one extra"},
        {"NoPhotometric", [](TestTiffPage& p) { p.photometric = 0xFFFF; },
         "page without a photometric interpretation"},
    };
}

class KeptKind : public ::testing::TestWithParam<KeptKindCase> {};

TEST_P(KeptKind, KeptByteForByteBesideAnAdjustedPage) {
    const KeptKindCase& c = GetParam();
    TestTiffPage kept = TestGreyPage(16, 8);
    c.make(kept);
    TestTiff tiff;
    // A file in which no page can be adjusted is refused as a whole, so the kept page needs this
    // one beside it.
    tiff.Add(TestGreyPage(16, 8));
    tiff.Add(kept);
    std::vector<uint8_t> file = tiff.Build();
    if (kept.photometric == 0xFFFF) {  // no such tag at all: the entry renamed to a private tag
        // The builder writes the tag whatever its value, so 0xFFFF serves as a mark and the entry
        // is renamed here. Renaming leaves the entry count and every offset as they were.
        const size_t entry = tiff.EntryAt(file, 1, 262);
        tiff.Put16(file, entry, 65000);
    }
    TiffLayout source;
    ASSERT_TRUE(source.Read(file.data(), file.size()).Ok());
    EXPECT_STREQ(source.Page(1).keptWhy, c.why);

    ComPtr<IStream> destination = EmptyStream();
    const PageAnswer answer =
        AdjustTiffPage(file.data(), file.size(), destination.get(), Adjustment(150, 300));
    ASSERT_TRUE(answer.IsAdjusted()) << (answer.check ? answer.check : "");
    const std::vector<uint8_t> out = StreamBytes(destination.get());
    TiffLayout adjusted;
    // Reading the output back also puts it through the layout's checks, such as strips lying
    // inside the file, which the comparisons below depend on.
    ASSERT_TRUE(adjusted.Read(out.data(), out.size()).Ok());
    ASSERT_EQ(adjusted.PageCount(), 2u);
    const TiffSource& s = source.Source();
    const TiffSource& o = adjusted.Source();
    const TiffPage& before = source.Page(1);
    const TiffPage& after = adjusted.Page(1);
    ASSERT_EQ(after.chunks, before.chunks);
    for (uint32_t i = 0; i < before.chunks; ++i) {
        // Offsets are looked up separately in each file because the adjusted page ahead may have
        // changed size and moved the strip.
        const uint32_t at = s.Value(before.offsets, i), count = s.Value(before.byteCounts, i);
        ASSERT_EQ(o.Value(after.byteCounts, i), count);
        const uint32_t outAt = o.Value(after.offsets, i);
        EXPECT_TRUE(std::equal(file.begin() + at, file.begin() + at + count, out.begin() + outAt))
            << "strip " << i;
    }
    // Every entry but the strips' the same tag, type, count and value.
    ASSERT_EQ(o.EntryCount(after.ifdAt), s.EntryCount(before.ifdAt));
    // Entries are compared by position, so one that moved within the directory would fail too.
    for (uint16_t i = 0; i < s.EntryCount(before.ifdAt); ++i) {
        const TiffEntry e = s.Entry(before.ifdAt, i);
        const TiffEntry f = o.Entry(after.ifdAt, i);
        // Strip offsets (273) may change, and the byte counts (279) were compared above.
        if (e.tag == 273 || e.tag == 279)
            continue;
        EXPECT_EQ(f.tag, e.tag);
        EXPECT_EQ(f.type, e.type);
        // Stops the test when the counts differ, because the comparison below reads as many bytes
        // from the output as the source's value has.
        ASSERT_EQ(f.count, e.count);
        EXPECT_TRUE(std::equal(file.begin() + e.valueAt, file.begin() + e.valueAt + e.valueBytes,
                               out.begin() + f.valueAt))
            << "value of tag " << e.tag;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptKind, ::testing::ValuesIn(KeptKinds()),
                         test_printers::CaseName());

}  // namespace
