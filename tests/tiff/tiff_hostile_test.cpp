// Hostile TIFF files: each refused by its named check before the destination is touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/byte_builder.h"
#include "engine/tiff/tiff_codecs.h"
#include "engine/tiff/tiff_deflate.h"
#include "engine/tiff/tiff_page.h"
#include "platform/com_ptr.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/tiff/tiff_test_files.h"

namespace {

// Builds one damaged or unsupported file per table row, hands it to AdjustTiffPage and compares
// the refusal's text and code with the row's. Most rows start from a sound file made by TestTiff:
// Lying builds it and then patches bytes at places the builder reports, while OneStripPage carries
// a strip whose coded data is itself the fault. ManyPages chains copies of one page for the page
// limit, once beyond it and once exactly on it.
const HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
// For files whose form or pages the engine does not handle, as against damaged ones: BigTIFF, a
// lone 1-bit page, a tile too large.
const HRESULT kInvalidKind = HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT);

struct HostileTiffCase {
    const char* name;
    // A function and not the bytes, so that a file, some of them large, is built when its own test
    // runs and not while the table is made.
    std::function<std::vector<uint8_t>()> make;
    const char* check;
    HRESULT code;
};

// GoogleTest finds this by argument lookup and prints it for the parameter in place of a dump of
// the object's bytes.
void PrintTo(const HostileTiffCase& c, std::ostream* out) {
    *out << c.name << " (refused by \"" << c.check << "\")";
}

std::vector<uint8_t> Encoded(const std::vector<uint8_t>& bytes, uint32_t compression) {
    ByteBuilder out;
    LzwTables lzw;
    if (compression == 5) {
        // Allocate stands first in the && so that Encode does not run on tables that failed to
        // allocate. EXPECT is used since ASSERT cannot return from a function with a result.
        EXPECT_TRUE(lzw.Allocate() && lzw.Encode(bytes.data(), bytes.size(), out));
    } else if (compression == 8) {
        EXPECT_TRUE(DeflateChunk(bytes.data(), bytes.size(), out));
    } else {
        EXPECT_TRUE(EncodePackBits(bytes.data(), bytes.size(), 1, out));
    }
    return std::vector<uint8_t>(out.data(), out.data() + out.size());
}

// A grey page of one strip, compressed as asked, with `rows` decoded rows in its strip.
TestTiffPage OneStripPage(uint32_t compression, std::vector<uint8_t> strip) {
    // 16 x 4 grey pixels of 8 bits decode to 64 bytes, the size the strip is measured against.
    TestTiffPage page = TestGreyPage(16, 4);
    page.compression = compression;
    page.strips = {std::move(strip)};
    return page;
}

// Builds `tiff` from `pages`, then lets `lie` change the bytes.
std::vector<uint8_t> Lying(std::vector<TestTiffPage> pages,
                           const std::function<void(TestTiff&, std::vector<uint8_t>&)>& lie,
                           bool big = false) {
    // `big` picks the MM byte order, not BigTIFF.
    TestTiff tiff(big);
    for (const TestTiffPage& page : pages)
        tiff.Add(page);
    std::vector<uint8_t> file = tiff.Build();
    // Runs after Build because directory and entry positions are known from then on. The builder
    // goes along so that the lie can look them up and write in the file's byte order.
    lie(tiff, file);
    return file;
}

std::vector<uint8_t> ManyPages(uint32_t count) {
    // The first page's strip and directory, copied for each further page.
    TestTiff tiff;
    tiff.Add(TestGreyPage(16, 4));
    std::vector<uint8_t> file = tiff.Build();
    // Everything behind the 8-byte header, taken before any link is changed. Each copy thus
    // carries the last page's next pointer, and the final copy ends the chain with it.
    const std::vector<uint8_t> block(file.begin() + 8, file.end());
    const size_t directory = tiff.DirectoryAt(0) - 8;
    // The value field sits 8 bytes into an entry, and the header's 8 bytes come off to make the
    // position relative to the block. With one strip the offset stands in the entry itself.
    const size_t stripOffset = tiff.EntryAt(file, 0, 273) + 8 - 8;
    const size_t next = tiff.NextPointerAt(file, 0) - 8;
    // Unlike the three positions above, this one counts from the start of the file, so the
    // header's 8 bytes go back on.
    size_t link = next + 8;
    for (uint32_t i = 1; i < count; ++i) {
        const size_t at = file.size();
        file.insert(file.end(), block.begin(), block.end());
        // The strip opens the block, so its new offset is where the copy begins. The link is then
        // set in the page before, and moves on to this copy's own next pointer. A count of 0 or 1
        // skips the loop and gives one page.
        tiff.Put32(file, at + stripOffset, static_cast<uint32_t>(at));
        tiff.Put32(file, link, static_cast<uint32_t>(at + directory));
        link = at + next;
    }
    return file;
}

std::vector<HostileTiffCase> HostileCases() {
    // 64 bytes, captured by value in the lambdas below, which run long after this function has
    // returned.
    const std::vector<uint8_t> rows = TestTiffRows(16, 4);
    return {
        {"NoSignature", [] { return std::vector<uint8_t>(64, 'x'); }, "no TIFF signature",
         kInvalidData},
        {"BigTiff",
         [] { return std::vector<uint8_t>{'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0}; },
         "BigTIFF", kInvalidKind},
        {"HeaderOnly",
         [] {
             // The four signature bytes are right, but the four that should give the first
             // directory's offset are absent.
             return std::vector<uint8_t>{'M', 'M', 0, 42};
         },
         "TIFF header past the end of the file", kInvalidData},
        {"DirectoryLoopsOnItself",
         [] {
             return Lying({TestGreyPage()}, [](TestTiff& t, std::vector<uint8_t>& f) {
                 t.Put32(f, t.NextPointerAt(f, 0), static_cast<uint32_t>(t.DirectoryAt(0)));
             });
         },
         "directory chain loops", kInvalidData},
        {"DirectoryLoopsBackTwoPagesOn",
         [] {
             return Lying(
                 {TestGreyPage(), TestGreyPage(), TestGreyPage()},
                 [](TestTiff& t, std::vector<uint8_t>& f) {
                     // The third page points back to the first, so comparing a directory with its
                     // direct predecessor would not find the loop. The file is in MM order as
                     // well.
                     t.Put32(f, t.NextPointerAt(f, 2), static_cast<uint32_t>(t.DirectoryAt(0)));
                 },
                 true);
         },
         "directory chain loops", kInvalidData},
        {"FirstDirectoryPastTheEnd",
         [] {
             // Bytes 4 to 7 of the header hold the first directory's offset.
             return Lying({TestGreyPage()},
                          [](TestTiff& t, std::vector<uint8_t>& f) { t.Put32(f, 4, 0xFFFFFFF0u); });
         },
         "directory past the end of the file", kInvalidData},
        {"NextDirectoryCutOff",
         [] {
             // Twenty bytes keep the entry count (2), one whole entry (12) and half of the next
             // (6).
             return Lying(
                 {TestGreyPage(), TestGreyPage()},
                 [](TestTiff& t, std::vector<uint8_t>& f) { f.resize(t.DirectoryAt(1) + 20); });
         },
         "directory past the end of the file", kInvalidData},
        {"DirectoryOfNoEntries",
         [] {
             return Lying({TestGreyPage()}, [](TestTiff& t, std::vector<uint8_t>& f) {
                 t.Put16(f, t.DirectoryAt(0), 0);
             });
         },
         "directory without entries", kInvalidData},
        {"DirectoryOf65535Entries",
         [] {
             return Lying({TestGreyPage()}, [](TestTiff& t, std::vector<uint8_t>& f) {
                 t.Put16(f, t.DirectoryAt(0), 0xFFFF);
                 // Adds the 786,420 bytes that 65,535 entries of 12 bytes would fill, so the
                 // directory fits in the file and the limit on entries has to refuse it.
                 f.resize(f.size() + 65535 * 12, 0);
             });
         },
         "directory of more than 4,096 entries", kInvalidData},
        {"EntryOfAnUnknownType",
         [] {
             return Lying({TestGreyPage()}, [](TestTiff& t, std::vector<uint8_t>& f) {
                 // An entry is laid out as tag at 0, type at 2, count at 4 and value or offset at
                 // 8; the patches below use the same steps.
                 t.Put16(f, t.EntryAt(f, 0, 262) + 2, 16);  // LONG8, BigTIFF's
             });
         },
         "entry of an unknown type", kInvalidData},
        {"CountOverflowsThirtyTwoBits",
         [] {
             return Lying({TestGreyPage()}, [](TestTiff& t, std::vector<uint8_t>& f) {
                 // 0x40000001 RATIONALs: 8 GiB and 8 bytes, 8 bytes in 32-bit arithmetic
                 const size_t entry = t.EntryAt(f, 0, 262);
                 t.Put16(f, entry + 2, 5);
                 t.Put32(f, entry + 4, 0x40000001u);
                 // An offset of 8 lies inside the file, so a size wrapped to 8 bytes would pass.
                 // The full product, 0x200000008, does not.
                 t.Put32(f, entry + 8, 8);
             });
         },
         "entry's value past the end of the file", kInvalidData},
        {"StripOffsetPastTheEnd",
         [] {
             return Lying({TestGreyPage()}, [](TestTiff& t, std::vector<uint8_t>& f) {
                 // The page has two strips, so the entry's value field gives the position of an
                 // array of offsets. Adding 4 reaches the second strip's.
                 const uint32_t offsets = t.U32(f, t.EntryAt(f, 0, 273) + 8);
                 t.Put32(f, offsets + 4, 0xFFFFFFF0u);
             });
         },
         "strip or tile past the end of the file", kInvalidData},
        {"StripByteCountPastTheEnd",
         [] {
             return Lying({TestGreyPage()}, [](TestTiff& t, std::vector<uint8_t>& f) {
                 const uint32_t counts = t.U32(f, t.EntryAt(f, 0, 279) + 8);
                 t.Put32(f, counts, 0x7FFFFFFFu);
             });
         },
         "strip or tile past the end of the file", kInvalidData},
        {"LzwPageOfAHundredMillionPixelsInAFewBytes",
         [rows] {
             TestTiffPage page = OneStripPage(5, Encoded(rows, 5));
             // One strip now claims 10,000 x 10,000 bytes while its data still codes 64. The
             // refusal has to come from comparing the two sizes, not from decoding.
             page.width = page.height = page.rowsPerStrip = 10000;
             return Lying({page}, [](TestTiff&, std::vector<uint8_t>&) {});
         },
         "strip or tile declares more than its data can hold", kInvalidData},
        {"StripByteCountShortOfItsRows",
         [] {
             return Lying({TestGreyPage()}, [](TestTiff& t, std::vector<uint8_t>& f) {
                 const uint32_t counts = t.U32(f, t.EntryAt(f, 0, 279) + 8);
                 // One byte under the 64 that four rows of 16 need.
                 t.Put32(f, counts + 4, 63);
             });
         },
         "uncompressed strip or tile shorter than its rows", kInvalidData},
        {"LzwStripCountShortOfItsData",
         [rows] {
             return Lying({OneStripPage(5, Encoded(rows, 5))},
                          [](TestTiff& t, std::vector<uint8_t>& f) {
                              // With a single strip the byte count stands in the entry, so the
                              // patch goes straight there and not through an array. Twenty bytes
                              // stop the codes midway.
                              t.Put32(f, t.EntryAt(f, 0, 279) + 8, 20);
                          });
         },
         "strip or tile decodes short of its size", kInvalidData},
        {"LzwStripDecodingPastItsRows",
         [rows] {
             std::vector<uint8_t> more = rows;
             // One row more: the strip decodes to 80 bytes where the page has room for 64.
             more.insert(more.end(), rows.begin(), rows.begin() + 16);
             return Lying({OneStripPage(5, Encoded(more, 5))},
                          [](TestTiff&, std::vector<uint8_t>&) {});
         },
         "strip or tile decodes past its size", kInvalidData},
        {"LzwCodePastTheTable",
         [] {
             // Clear (256), literal 'A', then code 300 while the table's next is 258: 9 bits each.
             const std::vector<uint8_t> codes = {0x80, 0x10, 0x65, 0x80};
             // Read in nines, the bits 100000000 001000001 100101100 are 256, 65 and 300.
             return Lying({OneStripPage(5, codes)}, [](TestTiff&, std::vector<uint8_t>&) {});
         },
         "LZW code past the table", kInvalidData},
        {"LzwFirstCodeNotALiteral",
         [] {
             // After the clear code the next nine bits are 100000010, or 258, the first free
             // entry, which nothing has filled yet.
             const std::vector<uint8_t> codes = {0x80, 0x40, 0x80, 0x00};  // clear, 258
             return Lying({OneStripPage(5, codes)}, [](TestTiff&, std::vector<uint8_t>&) {});
         },
         "LZW code past the table", kInvalidData},
        {"DeflateInflatingAThousandfold",
         [] {
             // 64 KiB of zeros for a strip of 64 bytes.
             return Lying({OneStripPage(8, Encoded(std::vector<uint8_t>(65536, 0), 8))},
                          [](TestTiff&, std::vector<uint8_t>&) {});
         },
         "strip or tile inflates past its size", kInvalidData},
        {"DeflateStreamThatNeverEnds",
         [rows] {
             std::vector<uint8_t> cut = Encoded(rows, 8);
             // Half the stream is still well-formed as far as it goes, but the data runs out
             // before the final block ends.
             cut.resize(cut.size() / 2);
             return Lying({OneStripPage(8, cut)}, [](TestTiff&, std::vector<uint8_t>&) {});
         },
         "strip or tile inflates short of its size", kInvalidData},
        {"DeflateDataCorrupt",
         [rows] {
             std::vector<uint8_t> bad = Encoded(rows, 8);
             bad[0] = 0x78;
             // A zlib header read as a big-endian number must divide by 31: 0x7800 is 30,720,
             // which leaves 30.
             bad[1] = 0x00;  // a header whose check fails
             return Lying({OneStripPage(8, bad)}, [](TestTiff&, std::vector<uint8_t>&) {});
         },
         "Deflate data corrupt", kInvalidData},
        {"PackBitsRunPastItsRow",
         [] {
             // A repeat of 17 in a row of 16.
             return Lying({OneStripPage(32773, {0xF0, 0x55, 0xF0, 0x55, 0xF0, 0x55, 0xF0, 0x55})},
                          [](TestTiff&, std::vector<uint8_t>&) {});
         },
         "PackBits run past its row", kInvalidData},
        {"PackBitsLiteralPastItsRow",
         [] {
             std::vector<uint8_t> strip = {20};
             // The control byte 20 announces 21 literals, and the strip holds all 21 behind it.
             // The data is complete, and what fails is the row of 16.
             strip.resize(22, 9);
             return Lying({OneStripPage(32773, strip)}, [](TestTiff&, std::vector<uint8_t>&) {});
         },
         "PackBits run past its row", kInvalidData},
        {"StripCountNotThePages",
         [] {
             TestTiffPage page = TestGreyPage();
             // Two strips are needed for the page's rows and one is left.
             page.strips.pop_back();
             return Lying({page}, [](TestTiff&, std::vector<uint8_t>&) {});
         },
         "strip or tile count not the page's", kInvalidData},
        {"ExifDirectoryPointingAtItself",
         [] {
             TestTiffPage page = TestGreyPage();
             page.extra.push_back({34665, kTiffLong, {0}, {}});
             return Lying({page}, [](TestTiff& t, std::vector<uint8_t>& f) {
                 // The Exif pointer leads to the page's directory, which holds the same pointer
                 // again. Following it would not end without the depth limit.
                 t.Put32(f, t.EntryAt(f, 0, 34665) + 8, static_cast<uint32_t>(t.DirectoryAt(0)));
             });
         },
         "sub-directories nested more than 4 deep", kInvalidData},
        {"OldJpegTablePastTheEnd",
         [] {
             TestTiffPage page = TestGreyPage();
             page.extra.push_back({520, kTiffLong, {0}, {}});
             return Lying({page}, [](TestTiff& t, std::vector<uint8_t>& f) {
                 // Leaves 8 bytes after the offset, fewer than the 16 length counts a Huffman
                 // table starts with.
                 t.Put32(f, t.EntryAt(f, 0, 520) + 8, static_cast<uint32_t>(f.size() - 8));
             });
         },
         "old-JPEG data past the end of the file", kInvalidData},
        {"OnlyABilevelPage",
         [] {
             TestTiffPage page = TestGreyPage();
             // A 1-bit page is kept when another page is adjusted, but here there is no other.
             page.bits = 1;
             return Lying({page}, [](TestTiff&, std::vector<uint8_t>&) {});
         },
         "no page the engine adjusts", kInvalidKind},
        {"OneTilePastThePixelCap",
         [] {
             // 65,536 x 65,536 pixels in one tile of a 16 x 8 page: kept, so nothing adjusted.
             TestTiffPage page = TestGreyPage();
             // The product is 2^32, which becomes 0 in 32-bit arithmetic, so a cap tested on a
             // 32-bit product would let it pass.
             page.tileWidth = page.tileLength = 65536;
             page.strips = {TestTiffRows(16, 8)};
             return Lying({page}, [](TestTiff&, std::vector<uint8_t>&) {});
         },
         "no page the engine adjusts", kInvalidKind},
        {"SixtyFiveThousandPages", [] { return ManyPages(65535); }, "more than 10,000 pages",
         kInvalidData},
        {"KeptStripsSharingTheirBytes",
         [] {
             // A 1-bit page of 256 strips that all point at the same 4 KiB, beside a grey page:
             // copied strip by strip, a 5 KB file would write a megabyte.
             TestTiffPage bilevel = TestGreyPage(32768, 256);
             bilevel.bits = 1;
             bilevel.rowsPerStrip = 1;
             bilevel.strips.assign(256, std::vector<uint8_t>(1));
             // 32,768 pixels of 1 bit make a row of 4,096 bytes, the true size of a strip. The
             // other 255 strips get one byte each to keep the file small.
             bilevel.strips[0].assign(4096, 0x55);
             return Lying({TestGreyPage(), bilevel}, [](TestTiff& t, std::vector<uint8_t>& f) {
                 const size_t offsets = t.U32(f, t.EntryAt(f, 1, 273) + 8);
                 const size_t counts = t.U32(f, t.EntryAt(f, 1, 279) + 8);
                 for (size_t i = 1; i < 256; ++i) {
                     // Every strip is in range by itself. What gives the file away is the sum, 256
                     // x 4,096 bytes, set against the file's bound.
                     t.Put32(f, offsets + 4 * i, t.U32(f, offsets));
                     t.Put32(f, counts + 4 * i, 4096);
                 }
             });
         },
         "adjusted file past what its pages' codecs can make", kInvalidData},
    };
}

class HostileTiff : public ::testing::TestWithParam<HostileTiffCase> {};

TEST_P(HostileTiff, RefusedByItsCheckWithTheDestinationUntouched) {
    const HostileTiffCase& c = GetParam();
    const std::vector<uint8_t> file = c.make();
    ComPtr<IStream> destination = EmptyStream();
    ASSERT_TRUE(destination);
    const PageAnswer answer =
        AdjustTiffPage(file.data(), file.size(), destination.get(), Adjustment(150, 300));
    ASSERT_TRUE(answer.IsRefused()) << "outcome " << static_cast<int>(answer.outcome) << ", "
                                    << test_printers::HResultText(answer.code);
    // The exact text shows that the intended check refused the file and not another that happened
    // to come first.
    EXPECT_STREQ(answer.check, c.check);
    EXPECT_HR_EQ(answer.code, c.code);
    EXPECT_EQ(StreamSize(destination.get()), 0u);
}

// ValuesIn calls HostileCases while tests are being registered, before main's run of them, which
// is why the rows hold functions.
INSTANTIATE_TEST_SUITE_P(Cases, HostileTiff, ::testing::ValuesIn(HostileCases()),
                         test_printers::CaseName());

// The same file with one page fewer than the bound is read.
TEST(TiffPageBound, TenThousandPagesAreRead) {
    // The check speaks of more than 10,000 pages, so exactly that many must pass. It also shows
    // that ManyPages makes sound files, and that the 65,535-page row is refused for its count.
    const std::vector<uint8_t> file = ManyPages(10000);
    ComPtr<IStream> destination = EmptyStream();
    ASSERT_TRUE(destination);
    const PageAnswer answer =
        AdjustTiffPage(file.data(), file.size(), destination.get(), Adjustment(150, 300));
    EXPECT_TRUE(answer.IsAdjusted()) << (answer.check ? answer.check : "");
}

}  // namespace
