// The TIFF form's entry on whole files: the same pixels whatever the page's compression, pages
// kept byte for byte, the file written where the destination stands, and a failing destination.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/byte_builder.h"
#include "engine/page_form.h"
#include "engine/tiff/tiff_codecs.h"
#include "engine/tiff/tiff_deflate.h"
#include "engine/tiff/tiff_layout.h"
#include "engine/tiff/tiff_page.h"
#include "platform/com_ptr.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/tiff/tiff_test_files.h"

namespace {

// The entry and its signature test have the page-form seam's shapes, for the form's row.
[[maybe_unused]] constexpr AdjustPageFile kTiffEntry = AdjustTiffPage;
// These two constants are for the compiler: a function whose signature no longer fits the seam's
// type would fail to convert here, with no test needing to run. Nothing reads them, hence
// maybe_unused.
[[maybe_unused]] constexpr LooksLikePageFile kTiffSignature = LooksLikeTiff;

constexpr uint32_t kPageWidth = 40;
// Not a multiple of the 5 rows per strip that PageOf sets: the strips hold 5, 5 and 3 rows, so the
// short last strip is tested as well.
constexpr uint32_t kPageHeight = 13;

// Encodes one strip as a TIFF writer would: the predictor first, on uncompressed rows, then the
// compressor. DecodedPages goes the other way round. The strip must consist of whole rows, as the
// row count is found by dividing its size by rowBytes.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& strip, size_t rowBytes,
                                uint32_t compression, uint32_t predictor, uint32_t samples,
                                uint32_t bits, TiffOrder order) {
    ByteBuilder out;
    if (compression == 32773) {
        // PackBits is coded row by row and takes no predictor, so the argument is ignored here.
        EXPECT_TRUE(EncodePackBits(strip.data(), rowBytes, strip.size() / rowBytes, out));
    } else {
        // The predictor works in place, so it gets a copy and the caller's strip stays as it was.
        std::vector<uint8_t> rows = strip;
        if (predictor == 2 && bits == 16)
            ApplyHorizontalPredictor16(rows.data(), rowBytes, rows.size() / rowBytes, samples,
                                       order);
        else if (predictor == 2)
            ApplyHorizontalPredictor8(rows.data(), rowBytes, rows.size() / rowBytes, samples);
        LzwTables lzw;
        // Whatever is not LZW here goes to Deflate, which covers both of its tag values, 8 and
        // 32946.
        if (compression == 5)
            EXPECT_TRUE(lzw.Allocate() && lzw.Encode(rows.data(), rows.size(), out));
        else
            EXPECT_TRUE(DeflateChunk(rows.data(), rows.size(), out));
    }
    return std::vector<uint8_t>(out.data(), out.data() + out.size());
}

// A page of `samples` 8- or 16-bit samples (grey, RGB or RGB and alpha) in the compression
// asked, 16-bit samples in `order`.
TestTiffPage PageOf(uint32_t samples, uint32_t compression, uint32_t predictor, uint32_t bits = 8,
                    TiffOrder order = TiffOrder{}) {
    TestTiffPage page;
    page.bits = bits;
    page.width = kPageWidth;
    page.height = kPageHeight;
    page.samples = samples;
    // Photometric 1 is grey with 0 as black, 2 is RGB; a fourth sample does not change it but is
    // declared by tag 338 below.
    page.photometric = samples == 1 ? 1 : 2;
    page.compression = compression;
    page.predictor = predictor;
    page.rowsPerStrip = 5;
    // For three 16-bit samples this is 40 x 3 x 16 / 8 = 240 bytes.
    const size_t rowBytes = size_t{kPageWidth} * samples * bits / 8;
    std::vector<uint8_t> rows = TestTiffRows(size_t{kPageWidth} * samples, kPageHeight, samples);
    if (bits == 16) {
        // Each 8-bit level v as the high byte of a 16-bit level, its low byte noise, as a
        // scanner's low bits are.
        std::vector<uint8_t> wide(rows.size() * 2);
        uint32_t noise = 7;
        for (size_t i = 0; i < rows.size(); ++i) {
            noise = noise * 1103515245u + 12345u;
            // The shifts bind before the |, so a level of 0x80 with noise 0x3C gives 0x803C,
            // stored as 80 3C in MM order and 3C 80 in II order. The order must be that of the
            // file the page is added to, or its samples would be read swapped.
            order.Put16(wide.data() + 2 * i, static_cast<uint16_t>(rows[i] << 8 | noise >> 24));
        }
        rows = wide;
    }
    page.strips = TestTiffStrips(rows, rowBytes, 5);
    // Each strip is compressed by itself, so each can be decoded without the ones before it.
    // Compression 1 leaves the raw rows in place.
    if (compression != 1)
        for (std::vector<uint8_t>& strip : page.strips)
            strip = Compressed(strip, rowBytes, compression, predictor, samples, bits, order);
    if (samples == 4)
        page.extra.push_back({338, kTiffShort, {2}, {}});
    return page;
}

struct AdjustedFile {
    PageAnswer answer;
    std::vector<uint8_t> bytes;
};

// Adjusts a whole file into an empty stream and returns the answer with whatever the stream holds.
// The bytes are filled in whatever the answer says, so callers test the answer before they decode
// them.
AdjustedFile Adjusted(const std::vector<uint8_t>& file, LONG brightness = 150,
                      LONG contrast = 300) {
    ComPtr<IStream> destination = EmptyStream();
    AdjustedFile adjusted{AdjustTiffPage(file.data(), file.size(), destination.get(),
                                         Adjustment(brightness, contrast)),
                          {}};
    // A separate step, because the stream has its content after the call above has finished.
    adjusted.bytes = StreamBytes(destination.get());
    return adjusted;
}

// Every page's decoded samples, strip after strip (8-bit pages of the compressions the engine
// writes), read through the engine's own layout and codecs.
std::vector<std::vector<uint8_t>> DecodedPages(const std::vector<uint8_t>& file) {
    // Chunks are joined in file order and not put together into a picture. For tiles the result is
    // therefore tile after tile, and two results can be compared when both files divide the page
    // in the same way.
    TiffLayout layout;
    EXPECT_TRUE(layout.Read(file.data(), file.size()).Ok());
    std::vector<std::vector<uint8_t>> pages;
    // The tables are allocated once and used for every LZW chunk of every page.
    LzwTables lzw;
    EXPECT_TRUE(lzw.Allocate());
    const TiffSource& s = layout.Source();
    for (uint32_t p = 0; p < layout.PageCount(); ++p) {
        const TiffPage& page = layout.Page(p);
        std::vector<uint8_t> samples;
        for (uint32_t i = 0; i < page.chunks; ++i) {
            const size_t rowBytes = static_cast<size_t>(page.ChunkRowBytes());
            const size_t rows = page.ChunkRows(i);
            // Sized to exactly what the chunk must decode to, since the decoders report data that
            // goes past it or stops short.
            std::vector<uint8_t> chunk(rowBytes * rows);
            const BYTE* in = s.file + s.Value(page.offsets, i);
            const size_t inBytes = s.Value(page.byteCounts, i);
            // Raw data is taken by the chunk's size and not its byte count. This branch also
            // serves the 1-bit pages, whose packed bytes are compared as they are.
            if (page.compression == 1)
                chunk.assign(in, in + chunk.size());
            else if (page.compression == 32773)
                EXPECT_EQ(DecodePackBits(in, inBytes, chunk.data(), rowBytes, rows), nullptr);
            else if (page.compression == 5)
                EXPECT_EQ(lzw.Decode(in, inBytes, chunk.data(), chunk.size()), nullptr);
            else
                EXPECT_TRUE(InflateChunk(in, inBytes, chunk.data(), chunk.size()).Ok());
            // Comes after decompression, since the differences were taken before compressing.
            // 16-bit samples need the file's byte order, because the sums carry from the low byte
            // into the high one.
            if (page.predictor == 2 && page.bits == 16)
                UndoHorizontalPredictor16(chunk.data(), rowBytes, rows, page.samples, s.order);
            else if (page.predictor == 2)
                UndoHorizontalPredictor8(chunk.data(), rowBytes, rows, page.samples);
            samples.insert(samples.end(), chunk.begin(), chunk.end());
        }
        pages.push_back(samples);
    }
    return pages;
}

struct CompressionCase {
    const char* name;
    uint32_t compression;
    uint32_t predictor;
};

// Two depths, three sample counts and two byte orders make 12 settings. In each, an uncompressed
// page is adjusted as the reference and six compressed forms of the same page must decode to the
// same samples.
TEST(TiffPage, SamePixelsWhateverTheCompressionAndByteOrder) {
    const CompressionCase cases[] = {
        {"LZW", 5, 1},     {"LZW with predictor", 5, 2},     {"PackBits", 32773, 1},
        {"Deflate", 8, 1}, {"Deflate with predictor", 8, 2}, {"old Deflate", 32946, 2}};
    for (uint32_t bits : {8u, 16u})
        for (uint32_t samples : {1u, 3u, 4u})
            for (bool big : {false, true}) {
                // One order for both the builder's tags and the 16-bit samples in the strips.
                TiffOrder order;
                order.big = big;
                TestTiff plain(big);
                plain.Add(PageOf(samples, 1, 1, bits, order));
                const AdjustedFile reference = Adjusted(plain.Build());
                ASSERT_TRUE(reference.answer.IsAdjusted());
                const std::vector<uint8_t> expected = DecodedPages(reference.bytes)[0];
                // Without this, an engine that copied its input unchanged would pass every
                // comparison below.
                EXPECT_NE(expected, DecodedPages(plain.Build())[0]) << "the page was not adjusted";
                for (const CompressionCase& c : cases) {
                    TestTiff tiff(big);
                    tiff.Add(PageOf(samples, c.compression, c.predictor, bits, order));
                    const AdjustedFile adjusted = Adjusted(tiff.Build());
                    ASSERT_TRUE(adjusted.answer.IsAdjusted())
                        << c.name << " " << bits << " " << samples << " " << big << ": "
                        << (adjusted.answer.check ? adjusted.answer.check : "");
                    // The size told must be what the stream received, and the first byte shows
                    // that the file keeps its byte order.
                    EXPECT_EQ(adjusted.answer.sizeTold, adjusted.bytes.size());
                    EXPECT_EQ(adjusted.bytes[0], big ? 'M' : 'I');
                    EXPECT_EQ(DecodedPages(adjusted.bytes)[0], expected)
                        << c.name << ", " << samples << " samples of " << bits << " bits, "
                        << (big ? "MM" : "II");
                }
            }
}

// A colour chart without noise, as a drawing program saves it: flat bands and smooth ramps,
// which the predictor turns into runs that LZW packs tightly. Once contrast adds steps the
// ramps pack worse: the adjusted file is larger than its source, and still written.
TEST(TiffPage, AChartThatPacksWorseOnceAdjustedIsStillWritten) {
    constexpr uint32_t kChartWidth = 256, kChartHeight = 48;
    std::vector<uint8_t> rows(size_t{kChartWidth} * 3 * kChartHeight);
    for (uint32_t y = 0; y < kChartHeight; ++y)
        for (uint32_t x = 0; x < kChartWidth; ++x) {
            uint8_t* pixel = &rows[(size_t{y} * kChartWidth + x) * 3];
            // Bands of eight rows take turns, flat first, so the 48 rows hold three flat bands and
            // three with ramps.
            const bool ramp = (y / 8) % 2 == 1;
            // In a ramp red rises by 1 per pixel and green falls by 1, so the predictor leaves
            // long stretches of the same differences. A flat band has red at 0, 40, 80 and 120 in
            // steps 64 pixels wide.
            pixel[0] = static_cast<uint8_t>(ramp ? x : 40 * (x / 64));
            pixel[1] = static_cast<uint8_t>(ramp ? 255 - x : 200);
            // At most 127 + 47 = 174, so the blue ramp fits a byte without wrapping.
            pixel[2] = static_cast<uint8_t>(ramp ? x / 2 + y : 90);
        }
    const size_t rowBytes = size_t{kChartWidth} * 3;
    TestTiffPage plainPage;
    plainPage.width = kChartWidth;
    plainPage.height = kChartHeight;
    plainPage.samples = 3;
    plainPage.photometric = 2;
    plainPage.rowsPerStrip = 16;
    // Three strips of 16 rows, each with one flat band and one ramp band.
    plainPage.strips = TestTiffStrips(rows, rowBytes, 16);
    // Copied while the strips are still raw; the loop below then compresses the copy's strips and
    // leaves plainPage as the reference.
    TestTiffPage chart = plainPage;
    chart.compression = 5;
    chart.predictor = 2;
    for (std::vector<uint8_t>& strip : chart.strips)
        strip = Compressed(strip, rowBytes, 5, 2, 3, 8, TiffOrder{});
    TestTiff plain;
    plain.Add(plainPage);
    TestTiff packed;
    packed.Add(chart);
    const std::vector<uint8_t> source = packed.Build();
    const AdjustedFile adjusted = Adjusted(source);
    ASSERT_TRUE(adjusted.answer.IsAdjusted())
        << (adjusted.answer.check ? adjusted.answer.check : "failed");
    // Guards the test's own premise: the output must be over 15% larger than the source, or the
    // case of a growing file would no longer be tested.
    EXPECT_GT(adjusted.bytes.size(), source.size() * 115 / 100)
        << "the chart no longer shows a file that grows once adjusted";
    // The larger file must still hold the right pixels, judged by the same chart adjusted without
    // compression.
    EXPECT_BYTES_EQ(DecodedPages(adjusted.bytes)[0],
                    DecodedPages(Adjusted(plain.Build()).bytes)[0]);
}

TEST(TiffPage, AlphaKeptAndBilevelPagesKeptByteForByte) {
    TestTiffPage bilevel = TestGreyPage(16, 8);
    bilevel.bits = 1;
    // 16 pixels of 1 bit take 2 bytes, so each strip has four rows of 2 bytes.
    bilevel.strips = {TestTiffRows(2, 4, 9), TestTiffRows(2, 4, 10)};
    TestTiff tiff;
    tiff.Add(PageOf(4, 5, 2));
    tiff.Add(bilevel);
    // An adjusted page behind the kept one shows that copying a page does not end the work on
    // those after it.
    tiff.Add(PageOf(1, 32773, 1));
    const std::vector<uint8_t> file = tiff.Build();
    const AdjustedFile adjusted = Adjusted(file);
    ASSERT_TRUE(adjusted.answer.IsAdjusted());
    const std::vector<std::vector<uint8_t>> before = DecodedPages(file);
    const std::vector<std::vector<uint8_t>> after = DecodedPages(adjusted.bytes);
    ASSERT_EQ(after.size(), 3u);
    // Samples are stored R, G, B, A, so alpha stands at 3, 7, 11 and so on.
    for (size_t i = 3; i < before[0].size(); i += 4)
        ASSERT_EQ(after[0][i], before[0][i]) << "alpha at " << i;
    // Compared as packed bytes, which is enough for a page that must not change.
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
}

// An old-JPEG page whose interchange format and tables lie apart from its strips.
TestTiffPage OldJpegPage() {
    TestTiffPage page = TestGreyPage(16, 8);
    page.compression = 6;
    page.photometric = 6;
    page.strips = {TestTiffRows(30, 1, 21), TestTiffRows(30, 1, 22)};
    // A Huffman table as old JPEG stores it: 16 counts, one for each code length, then the
    // symbols. Counts of 2 and 1 call for three symbols, here 7, 8 and 9, which makes 19 bytes.
    std::vector<uint8_t> huffman(16, 0);
    huffman[0] = 2;
    huffman[1] = 1;
    huffman.insert(huffman.end(), {7, 8, 9});
    page.extra = {{513, kTiffLong, {0}, {}},  // set to the strips' start by the test
                  {514, kTiffLong, {60}, {}},
                  {519, kTiffLong, {}, TestTiffRows(64, 1, 23)},
                  {520, kTiffLong, {}, huffman},
                  {521, kTiffLong, {}, huffman}};
    return page;
}

// Old JPEG entries hold file offsets as their values, so copying the entries alone would leave
// them pointing at places from the source file. The test follows each offset in both files and
// compares what it leads to.
TEST(TiffPage, OldJpegPageKeptWholeWithItsOffsetsMoved) {
    TestTiff tiff;
    tiff.Add(PageOf(1, 5, 2));
    tiff.Add(OldJpegPage());
    std::vector<uint8_t> file = tiff.Build();
    // The tables' entries hold the tables themselves: point them at those bytes instead, as
    // offsets; the interchange format at the first strip.
    auto valueAt = [&](uint16_t tag) { return tiff.U32(file, tiff.EntryAt(file, 1, tag) + 8); };
    for (uint16_t tag : {519, 520, 521}) {
        const size_t entry = tiff.EntryAt(file, 1, tag);
        const uint32_t at = tiff.U32(file, entry + 8);
        // With a count of 1 a LONG stands in the entry itself. The number in the value field stays
        // the same, but it is now the entry's value, an offset to the table, and no longer the
        // place where the builder put a longer value.
        tiff.Put32(file, entry + 4, 1);
        tiff.Put32(file, entry + 8, at);
    }
    const uint32_t firstStrip = tiff.U32(file, tiff.EntryAt(file, 1, 273) + 8);
    tiff.Put32(file, tiff.EntryAt(file, 1, 513) + 8, firstStrip);
    const AdjustedFile adjusted = Adjusted(file);
    ASSERT_TRUE(adjusted.answer.IsAdjusted())
        << (adjusted.answer.check ? adjusted.answer.check : "") << " "
        << test_printers::HResultText(adjusted.answer.code);
    TiffLayout layout;
    ASSERT_TRUE(layout.Read(adjusted.bytes.data(), adjusted.bytes.size()).Ok());
    ASSERT_EQ(layout.PageCount(), 2u);
    const TiffSource& s = layout.Source();
    const size_t page = layout.Page(1).ifdAt;
    struct Pointed {
        uint16_t tag;
        // The lengths expected at each offset: 64 bytes for the quantization table and 16 + 3 = 19
        // for each Huffman table.
        size_t bytes;
    } pointed[] = {{513, 60}, {519, 64}, {520, 19}, {521, 19}};
    for (const Pointed& p : pointed) {
        TiffEntry entry;
        ASSERT_TRUE(s.Find(page, p.tag, &entry)) << p.tag;
        const uint32_t before = valueAt(p.tag);
        const uint32_t after = s.Value(entry, 0);
        // Added in 64 bits so that a wild offset cannot wrap round, and asserted because the
        // comparison below would otherwise read past the output.
        ASSERT_LE(uint64_t{after} + p.bytes, adjusted.bytes.size());
        EXPECT_TRUE(std::equal(file.begin() + before, file.begin() + before + p.bytes,
                               adjusted.bytes.begin() + after))
            << p.tag;
    }
    const TiffPage& kept = layout.Page(1);
    for (uint32_t i = 0; i < kept.chunks; ++i) {
        const uint32_t at = s.Value(kept.offsets, i);
        const std::vector<uint8_t> strip(adjusted.bytes.begin() + at,
                                         adjusted.bytes.begin() + at + s.Value(kept.byteCounts, i));
        // Compared with freshly generated rows, seeds 21 and 22, and not with the source file, so
        // the result does not depend on offsets patched above.
        EXPECT_EQ(strip, TestTiffRows(30, 1, 21 + i));
    }
}

TEST(TiffPage, PaletteMapAdjustedTilesDecodedAndASecondMapLeftAsItStands) {
    TestTiffPage palette = TestGreyPage(16, 8);
    palette.photometric = 3;
    // One 16 x 16 tile covers the 16 x 8 page. It holds 256 bytes, and the lower eight rows lie
    // outside the picture.
    palette.tileWidth = palette.tileLength = 16;
    palette.strips = {TestTiffRows(16, 16, 5)};
    // 768 is 3 x 256, one red, green and blue value for each 8-bit index. The values stay within
    // 16 bits: 767 x 80 is 61,360 and 2,999 x 7 is 20,993.
    std::vector<uint32_t> map(768), longer(3000);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<uint32_t>(i * 80);
    for (size_t i = 0; i < longer.size(); ++i)
        longer[i] = static_cast<uint32_t>(i * 7);
    // Not sorted: the second map, longer than the page's, must be copied, not mapped.
    palette.extra = {{320, kTiffShort, map, {}}, {320, kTiffShort, longer, {}}};
    TestTiff tiff;
    tiff.Add(palette);
    const std::vector<uint8_t> file = tiff.Build();
    const AdjustedFile adjusted = Adjusted(file);
    ASSERT_TRUE(adjusted.answer.IsAdjusted())
        << (adjusted.answer.check ? adjusted.answer.check : "");
    TiffLayout layout;
    ASSERT_TRUE(layout.Read(adjusted.bytes.data(), adjusted.bytes.size()).Ok());
    const TiffSource& s = layout.Source();
    const size_t at = layout.Page(0).ifdAt;
    std::vector<uint32_t> maps[2];
    // Walks the directory by hand, since a lookup by tag could give one entry and the test needs
    // both. `found` counts them in directory order, so maps[0] is the page's own map.
    for (uint16_t i = 0, found = 0; i < s.EntryCount(at); ++i) {
        const TiffEntry entry = s.Entry(at, i);
        if (entry.tag != 320)
            continue;
        for (uint32_t k = 0; k < entry.count; ++k)
            maps[found].push_back(s.Value(entry, k));
        ++found;
    }
    // The first map must change in its values but not in its length, and the second must come
    // through untouched.
    EXPECT_NE(maps[0], map);
    EXPECT_EQ(maps[0].size(), map.size());
    EXPECT_EQ(maps[1], longer);
    EXPECT_EQ(DecodedPages(adjusted.bytes), DecodedPages(file));  // the indices kept
}

TEST(TiffPage, WrittenWhereTheDestinationStands) {
    TestTiff tiff;
    tiff.Add(PageOf(3, 5, 2));
    const std::vector<uint8_t> file = tiff.Build();
    const AdjustedFile alone = Adjusted(file);
    const std::vector<uint8_t> before = {1, 2, 3, 4, 5, 6, 7};
    ComPtr<IStream> destination = StreamWithBytes(before);
    // Sets the position explicitly, since the file is to be written from there and not from the
    // stream's start.
    ASSERT_HR_EQ(SeekTo(destination.get(), before.size()), S_OK);
    const PageAnswer answer =
        AdjustTiffPage(file.data(), file.size(), destination.get(), Adjustment(150, 300));
    ASSERT_TRUE(answer.IsAdjusted());
    // The size told counts the TIFF file alone, without the seven bytes that were there before.
    EXPECT_EQ(answer.sizeTold, alone.bytes.size());
    std::vector<uint8_t> expected = before;
    // Equal to the file written into an empty stream, so its offsets count from the file's own
    // start and not from the stream's.
    expected.insert(expected.end(), alone.bytes.begin(), alone.bytes.end());
    EXPECT_BYTES_EQ(StreamBytes(destination.get()), expected);
    // The stream is left at the end of the file, where a caller can go on writing.
    EXPECT_EQ(StreamPosition(destination.get()), expected.size());
}

TEST(TiffPage, FailingDestinationTellsWhatReachedItAndGivesTheGrowthBack) {
    TestTiff tiff;
    tiff.Add(PageOf(3, 1, 1));
    const std::vector<uint8_t> file = tiff.Build();
    struct {
        const char* name;
        bool shortWrite;  // the first Write stores 100 bytes and succeeds; else it fails
        HRESULT code;
        // How many bytes the destination holds after the failure; both the size told and the
        // stream's length are checked against it.
        ULONG64 reached;
    } const cases[] = {{"failing write", false, kWriteFault, 0},
                       {"short write", true, STG_E_MEDIUMFULL, 100}};
    for (const auto& c : cases) {
        // Made anew for each case, because the fault is set for the first write and the stream's
        // size is checked afterwards.
        ComPtr<FaultyStream> faulty = FaultyStream::Create(EmptyStream().get());
        if (c.shortWrite)
            faulty->ShortWriteNth(1, 100);
        else
            faulty->FailNth(StreamOp::Write, 1, kWriteFault);
        const PageAnswer answer =
            AdjustTiffPage(file.data(), file.size(), faulty.get(), Adjustment(150, 300));
        EXPECT_TRUE(answer.IsFailed()) << c.name;
        // A failing write passes on the stream's own code. The short write reports success, so the
        // engine has to notice the missing bytes and answer STG_E_MEDIUMFULL itself.
        EXPECT_HR_EQ(answer.code, c.code) << c.name;
        EXPECT_EQ(answer.sizeTold, c.reached) << c.name;
        EXPECT_EQ(StreamSize(faulty.get()), c.reached) << c.name;  // the growth given back
    }
}

TEST(TiffPage, CropRefusedAndSignatureRecognised) {
    TestTiff tiff;
    tiff.Add(PageOf(1, 1, 1));
    const std::vector<uint8_t> file = tiff.Build();
    ComPtr<IStream> destination = EmptyStream();
    // The page is one the engine adjusts, so the crop is what gets it refused, and nothing may
    // have been written by then.
    const PageAnswer answer = AdjustTiffPage(file.data(), file.size(), destination.get(),
                                             Adjustment(150, 300, Crop{1, 1, 4, 4}));
    EXPECT_TRUE(answer.IsRefused());
    EXPECT_EQ(StreamSize(destination.get()), 0u);
    EXPECT_TRUE(LooksLikeTiff(file.data(), file.size()));
    // Four bytes are enough for the signature, and the three-byte call below is too short.
    // Recognising a file says nothing of the rest: the same four bytes given to AdjustTiffPage are
    // refused for their incomplete header.
    const BYTE bigEndian[] = {'M', 'M', 0, 42};
    // 43 in place of 42 marks BigTIFF, which the signature test does not claim.
    const BYTE bigTiff[] = {'I', 'I', 43, 0};
    EXPECT_TRUE(LooksLikeTiff(bigEndian, 4));
    EXPECT_FALSE(LooksLikeTiff(bigTiff, 4));
    EXPECT_FALSE(LooksLikeTiff(bigEndian, 3));
}

}  // namespace
