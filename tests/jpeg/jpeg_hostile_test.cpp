// Hostile and unsupported JPEG files: each refused by its named check, before the destination
// is touched, with nothing written.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/jpeg/jpeg_page.h"
#include "tests/jpeg/jpeg_builder.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

const HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
// Expected for kinds of JPEG the page form does not take: four components, 12-bit samples,
// arithmetic coding, lossless and hierarchical frames. The other cases expect kInvalidData,
// including those over a limit, such as the page cap or a sampling factor above 2.
const HRESULT kUnsupported = HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT);

struct HostileJpeg {
    const char* name;
    // A function rather than the bytes, so the parameter list holds no files and each one is built
    // inside the test that uses it.
    std::function<std::vector<uint8_t>()> make;
    // Compared as text with the answer's check, so rewording a check's name in the engine means
    // changing it here too.
    const char* check;
    HRESULT code;
};

void PrintTo(const HostileJpeg& c, std::ostream* out) {
    *out << c.name << ": expects \"" << c.check << "\", " << test_printers::HResultText(c.code);
}

std::vector<uint8_t> Grey() {
    return BuildJpeg(JpegRecipe());
}
// For faults the recipe can state. `change` starts from the defaults, so a case names just the
// field that differs. Faults in single bytes or in the order of segments go through Poked and
// Inserted instead.
std::vector<uint8_t> With(const std::function<void(JpegRecipe&)>& change) {
    JpegRecipe recipe;
    change(recipe);
    return BuildJpeg(recipe);
}
// The file with the byte at offset `from` (from the marker `marker`'s 0xFF) set to `value`.
std::vector<uint8_t> Poked(std::vector<uint8_t> file, uint8_t marker, size_t from, uint8_t value) {
    // The marker must be present, because FindJpegMarker gives the file's size when it is not and
    // this index would run past the end. Offsets 0-1 are the marker and 2-3 the length, so payload
    // starts at 4. In a DHT segment, 4 is the table's class and number, 5 to 20 count the codes of
    // 1 to 16 bits, and the symbols start at 21; hence offset 8 is the count of 4-bit codes. The
    // file's size is unchanged, so pokes can be nested.
    file[FindJpegMarker(file, marker) + from] = value;
    return file;
}
std::vector<uint8_t> Inserted(std::vector<uint8_t> file, size_t at, std::vector<uint8_t> bytes) {
    // Cases that insert at 2 put their bytes straight after the two-byte SOI, ahead of the other
    // segments.
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
    return file;
}
// The entropy-coded data of the first scan, from its first byte to the EOI.
size_t ScanData(const std::vector<uint8_t>& file) {
    const size_t sos = FindJpegMarker(file, 0xDA);
    // The length counts its own two bytes but not the marker's, hence the 2 added. With one
    // component in the scan the length is 8, so the data starts at sos + 10.
    return sos + 2 + (size_t{file[sos + 2]} << 8 | file[sos + 3]);
}

// Apart from NoSoi, every case starts from a file of BuildJpeg's and spoils it. An edit has to
// leave the file good enough to reach the check it names, since an earlier refusal would give
// another name and fail the test.
std::vector<HostileJpeg> HostileJpegs() {
    return {
        {"NoSoi",
         [] {
             // EOI and then SOI: real markers in the wrong order, so the file does begin with a
             // marker, just not with SOI.
             return std::vector<uint8_t>{0xFF, 0xD9, 0xFF, 0xD8};
         },
         "no SOI marker", kInvalidData},
        {"SegmentLengthPastTheEnd",
         [] {
             // The length 0xFFF0 claims 65,520 bytes, far more than this small page has left.
             return Inserted(Grey(), 2, {0xFF, 0xE1, 0xFF, 0xF0, 'E', 'x'});
         },
         "segment length past the end of the file", kInvalidData},
        {"SegmentLengthZero",
         [] {
             // A length includes its own two bytes, so 2 is the least it can be. 0 and 1 are both
             // tried, here and in the next case.
             return Inserted(Grey(), 2, {0xFF, 0xE1, 0x00, 0x00});
         },
         "segment length below 2", kInvalidData},
        {"SegmentLengthOne",
         [] {
             return Inserted(Grey(), 2, {0xFF, 0xFE, 0x00, 0x01});
         },
         "segment length below 2", kInvalidData},
        {"CutInsideASegment",
         [] {
             auto f = Grey();
             // Leaves the marker, the length and two payload bytes, while the length still states
             // 11.
             f.resize(FindJpegMarker(f, 0xC0) + 6);
             return f;
         },
         "segment length past the end of the file", kInvalidData},
        {"NoEoi",
         [] {
             auto f = Grey();
             f.resize(f.size() - 2);
             return f;
         },
         "entropy-coded data runs to the end of the file", kInvalidData},
        {"HugeFrame",
         [] {
             auto f = Grey();
             // Height is at offsets 5-6 and width at 7-8, high byte first. The next case pokes the
             // same fields to 0xFF00 by 1: 65,280 rows, or 8,160 blocks, which stays under the
             // page cap and so reaches the check on the amount of data.
             for (size_t i = 5; i <= 8; ++i)
                 f[FindJpegMarker(f, 0xC0) + i] = 0xFF;  // 65535 x 65535
             return f;
         },
         "page larger than the page cap", kInvalidData},
        {"FewBytesDeclaringManyBlocks",
         [] { return Poked(Poked(Poked(Grey(), 0xC0, 5, 0xFF), 0xC0, 6, 0x00), 0xC0, 8, 1); },
         "entropy-coded data too short for the frame's blocks", kInvalidData},
        {"ZeroComponents", [] { return With([](JpegRecipe& s) { s.frameComponents = 0; }); },
         "component count other than 1 or 3", kInvalidData},
        {"TwoComponents", [] { return With([](JpegRecipe& s) { s.frameComponents = 2; }); },
         "component count other than 1 or 3", kInvalidData},
        {"Cmyk", [] { return With([](JpegRecipe& s) { s.frameComponents = 4; }); },
         "four components (CMYK or YCCK)", kUnsupported},
        {"SamplingThree", [] { return With([](JpegRecipe& s) { s.sampling[0] = 0x31; }); },
         "sampling factor outside 1 to 2", kInvalidData},
        {"SamplingFour", [] { return With([](JpegRecipe& s) { s.sampling[0] = 0x14; }); },
         "sampling factor outside 1 to 2", kInvalidData},
        {"SamplingZero", [] { return With([](JpegRecipe& s) { s.sampling[0] = 0x10; }); },
         "sampling factor outside 1 to 2", kInvalidData},
        {"WidthZero", [] { return With([](JpegRecipe& s) { s.width = 0; }); }, "width 0",
         kInvalidData},
        {"HeightByDnl", [] { return With([](JpegRecipe& s) { s.height = 0; }); },
         "height 0 or defined by a DNL marker", kInvalidData},
        {"TwelveBit", [] { return With([](JpegRecipe& s) { s.precision = 12; }); },
         "sample precision other than 8 bits", kUnsupported},
        {"Arithmetic", [] { return With([](JpegRecipe& s) { s.sof = 0xC9; }); },
         "arithmetic coding", kUnsupported},
        {"ArithmeticTables",
         [] {
             return Inserted(Grey(), 2, {0xFF, 0xCC, 0x00, 0x04, 0, 0});
         },
         "arithmetic coding", kUnsupported},
        {"Lossless", [] { return With([](JpegRecipe& s) { s.sof = 0xC3; }); }, "lossless frame",
         kUnsupported},
        {"Hierarchical",
         [] {
             return Inserted(Grey(), 2, {0xFF, 0xDE, 0x00, 0x02});
         },
         "hierarchical frame", kUnsupported},
        {"HierarchicalFrame", [] { return With([](JpegRecipe& s) { s.sof = 0xC5; }); },
         "hierarchical frame", kUnsupported},
        {"TwoFrames",
         [] {
             auto f = Grey();
             const size_t sof = FindJpegMarker(f, 0xC0);
             // 13 bytes are the whole segment for one component: 2 of marker and a length of 11 (8
             // + 3 x 1).
             std::vector<uint8_t> again(f.begin() + sof, f.begin() + sof + 13);
             return Inserted(f, sof, again);
         },
         "more than one frame", kInvalidData},
        {"OversubscribedHuffmanTable",
         // Three codes of one bit (and nine of four, the symbols' count kept).
         [] { return Poked(Poked(Grey(), 0xC4, 5, 3), 0xC4, 8, 9); },
         "oversubscribed Huffman table", kInvalidData},
        {"EmptyHuffmanTable", [] { return Poked(Grey(), 0xC4, 8, 0); },  // no code of 4 bits
         "empty Huffman table", kInvalidData},
        {"DcSymbolTooLarge", [] { return Poked(Grey(), 0xC4, 21, 12); },
         "Huffman symbol outside 8-bit JPEG's sizes", kInvalidData},
        {"QuantisationValueZero", [] { return Poked(Grey(), 0xDB, 5, 0); }, "quantisation value 0",
         kInvalidData},
        {"ScanBeforeItsHuffmanTables",
         [] { return With([](JpegRecipe& s) { s.huffmanTables = false; }); },
         "scan before its Huffman tables", kInvalidData},
        {"ScanBeforeItsQuantisationTable",
         [] { return With([](JpegRecipe& s) { s.quantTables = false; }); },
         "scan before its quantisation table", kInvalidData},
        {"ScanOfAnUnknownComponent", [] { return Poked(Grey(), 0xDA, 5, 9); },
         "scan names a component not in the frame, or twice", kInvalidData},
        {"RestartMarkersOutOfOrder",
         [] {
             return With([](JpegRecipe& s) {
                 // One block per interval, with the numbers shifted by one, so the first marker is
                 // RST1 where RST0 is due.
                 s.restartInterval = 1;
                 s.restartSkew = 1;
             });
         },
         "restart marker missing or out of order", kInvalidData},
        {"RestartMarkerMissing",
         [] {
             auto f = With([](JpegRecipe& s) { s.restartInterval = 1; });
             // Starting at the scan's data keeps header bytes from matching. Inside it a data byte
             // 0xFF is followed by a stuffed 0x00, so 0xFF 0xD1 can only be the marker RST1.
             for (size_t i = ScanData(f); i + 1 < f.size(); ++i)
                 if (f[i] == 0xFF && f[i + 1] == 0xD1) {
                     f.erase(f.begin() + static_cast<std::ptrdiff_t>(i),
                             f.begin() + static_cast<std::ptrdiff_t>(i) + 2);
                     break;
                 }
             return f;
         },
         "restart marker missing or out of order", kInvalidData},
        {"EntropyDataCorrupt",
         [] {
             auto f = Grey();
             f[ScanData(f)] = 0xE0;  // DC code 1110: no size has it
             return f;
         },
         "entropy-coded data corrupt", kInvalidData},
        {"EntropyDataCutShort",
         [] {
             auto f = Grey();
             const size_t data = ScanData(f);
             // Keeps four bytes of data for the page's six blocks, and keeps the EOI, so that the
             // scan ends at a marker instead of running to the end of the file as in NoEoi.
             f.erase(f.begin() + static_cast<std::ptrdiff_t>(data) + 4, f.end() - 2);
             return f;
         },
         "entropy-coded data cut short", kInvalidData},
        {"ProgressiveAcBeforeDc",
         [] {
             auto f = With([](JpegRecipe& s) { s.sof = 0xC2; });
             // In a scan of one component, offset 7 is Ss, 8 is Se and 9 holds the two
             // approximation values. Band 1 to 63 is valid in itself, but no DC scan has come
             // before it. The next two cases poke the same header: Se 5 with Ss 0 mixes DC and AC,
             // and 0x10 at offset 9 marks a refinement with no first pass.
             const size_t sos = FindJpegMarker(f, 0xDA);
             f[sos + 7] = 1;   // Ss
             f[sos + 8] = 63;  // Se
             return f;
         },
         "progressive scan out of sequence", kInvalidData},
        {"ProgressiveBandNotValid",
         [] { return Poked(With([](JpegRecipe& s) { s.sof = 0xC2; }), 0xDA, 8, 5); },
         "progressive scan's spectral band not valid", kInvalidData},
        {"ProgressiveRefinementFirst",
         [] { return Poked(With([](JpegRecipe& s) { s.sof = 0xC2; }), 0xDA, 9, 0x10); },
         "progressive scan out of sequence", kInvalidData},
        {"NoScan",
         [] {
             auto f = Grey();
             f.resize(FindJpegMarker(f, 0xDA));
             // The EOI is put back so that the file ends properly and the scan is all it lacks.
             f.push_back(0xFF);
             f.push_back(0xD9);
             return f;
         },
         "no scan", kInvalidData},
        {"StrayRestartMarker",
         [] {
             // RST3 carries no length, so it cannot be stepped over as a segment.
             return Inserted(Grey(), 2, {0xFF, 0xD3});
         },
         "a marker without a segment where a segment belongs", kInvalidData},
        {"GarbageBetweenSegments",
         [] {
             return Inserted(Grey(), 2, {0x12, 0x34});
         },
         "bytes between segments that are no marker", kInvalidData},
    };
}

class HostileJpegPage : public ::testing::TestWithParam<HostileJpeg> {};

TEST_P(HostileJpegPage, IsRefusedByItsCheckWithNothingWritten) {
    const HostileJpeg& c = GetParam();
    const std::vector<uint8_t> file = c.make();
    ComPtr<IStream> destination = EmptyStream();
    ASSERT_TRUE(destination);
    const PageAnswer answer =
        AdjustJpegPage(file.data(), file.size(), destination.get(), Adjustment(150, 300));
    EXPECT_TRUE(answer.IsRefused());
    EXPECT_STREQ(answer.check ? answer.check : "(none)", c.check);
    EXPECT_HR_EQ(answer.code, c.code);
    EXPECT_EQ(StreamSize(destination.get()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileJpegPage, ::testing::ValuesIn(HostileJpegs()),
                         test_printers::CaseName());

}  // namespace
