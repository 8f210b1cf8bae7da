// The DIB form of the engine, in both builds: a DIB (a bitmap file without its file header) is
// adjusted as the file holding it, on every route, and comes out as that file's output without
// its first 14 bytes, the count told its size; the kinds and headers the engine refuses get the
// file's refusal codes, or ERROR_INVALID_DATA for a header no DIB has, before anything is
// decoded or written; and no DIB of the malformed-bitmap table gives more than its input
// justifies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "engine/gdiplus_holders.h"
#include "engine/plain_colour_page.h"
#include "engine/source_checks.h"
#include "platform/memory_stream.h"
#include "tests/engine/colour_test_helpers.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/hostile_bitmaps.h"
#include "tests/support/malformed_bitmaps.h"
#include "tests/support/sentinels.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"

namespace {

using malformed_bitmaps::Bitmap;
using malformed_bitmaps::Bytes;
using malformed_bitmaps::DibOf;
using malformed_bitmaps::Named;
using malformed_bitmaps::Shape;

struct DibOutcome {
    HRESULT hr = E_FAIL;
    ULONG64 size = kSentinelSize;
    Bytes written;
    int destinationCalls = 0;
};

// The project's memory stream holding `bytes`, as the filter's buffer holds a page: its
// bytes can be read in place (the platform's HGLOBAL stream's cannot).
ComPtr<IStream> BufferWith(const Bytes& bytes) {
    ComPtr<IStream> buffer;
    if (FAILED(CreateMemoryStream(buffer.put())) ||
        FAILED(buffer->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr)))
        return ComPtr<IStream>();
    return buffer;
}

// `bytes` adjusted in `form` from a memory buffer (read in place) or, with `opaque`, from a
// stream that cannot be read in place.
DibOutcome AdjustInForm(const Bytes& bytes, SourceForm form, const Crop& crop = Crop::WholePage(),
                        ColourRoute route = ColourRoute::kAutomatic, bool opaque = false) {
    DibOutcome o;
    ComPtr<IStream> buffer = BufferWith(bytes);
    ComPtr<FaultyStream> wrapped = FaultyStream::Create(buffer.get());
    ComPtr<FaultyStream> destination = FaultyStream::Create(EmptyStream().get());
    if (!buffer || !wrapped || !destination)
        return o;
    Adjustment adjustment{150, 300, crop};
    adjustment.route = route;
    IStream* source = opaque ? static_cast<IStream*>(wrapped.get()) : buffer.get();
    o.hr = AdjustBitmapStreamCode(source, destination.get(), adjustment, &o.size, form);
    o.destinationCalls = destination->Calls(StreamOp::Any);
    o.written = StreamBytes(destination->inner());
    return o;
}

struct DibKindCase {
    const char* name;
    Shape shape;
    Crop crop;
};

void PrintTo(const DibKindCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<DibKindCase> AdjustedKinds() {
    return {
        {"grey8", {37, 23, 8}, Crop::WholePage()},
        {"grey8_top_down", {37, 23, 8, true}, Crop::WholePage()},
        {"rgb24", {37, 23, 24}, Crop::WholePage()},
        {"rgb32", {37, 23, 32}, Crop::WholePage()},
        {"bitfields32", {37, 23, 32, false, true}, Crop::WholePage()},
        {"rgb555", {37, 23, 16}, Crop::WholePage()},
        {"rgb565", {37, 23, 16, false, true}, Crop::WholePage()},
        {"mono1_rewritten", {37, 23, 1}, Crop::WholePage()},
        {"rgb24_cropped", {37, 23, 24}, {5, 3, 20, 11}},
        {"grey8_cropped", {37, 23, 8}, {5, 3, 20, 11}},
        {"rgb32_crop_past_edges", {37, 23, 32}, {-4, -2, 50, 30}},
    };
}

class DibForm : public ::testing::TestWithParam<DibKindCase> {};

// Every route: the buffer read in place, the decoder forced (it reads a DIB behind the engine's
// file header), and a source that is no memory buffer (read once into a block of the heap).
TEST_P(DibForm, IsTheFilesOutputWithoutItsFileHeaderOnEveryRoute) {
    const DibKindCase& c = GetParam();
    const Bytes file = Bitmap(c.shape);
    const Bytes dib = DibOf(file);
    struct Route {
        const char* name;
        ColourRoute route;
        bool opaque;
    };
    for (const Route& r : {Route{"in place", ColourRoute::kAutomatic, false},
                           Route{"decoder", ColourRoute::kDecoderWholePage, false},
                           Route{"opaque source", ColourRoute::kAutomatic, true}}) {
        SCOPED_TRACE(r.name);
        const DibOutcome asFile =
            AdjustInForm(file, SourceForm::kBitmapFile, c.crop, r.route, r.opaque);
        const DibOutcome asDib = AdjustInForm(dib, SourceForm::kDib, c.crop, r.route, r.opaque);
        ASSERT_HR_EQ(asFile.hr, S_OK);
        ASSERT_HR_EQ(asDib.hr, S_OK);
        ASSERT_GT(asFile.written.size(), 14u);
        EXPECT_EQ(asFile.size, asFile.written.size());
        EXPECT_EQ(asDib.size, asDib.written.size());
        EXPECT_EQ(asDib.written.size(), asFile.written.size() - 14);
        EXPECT_TRUE(asDib.written == DibOf(asFile.written))
            << "the DIB differs from the file's output past its file header";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DibForm, ::testing::ValuesIn(AdjustedKinds()),
                         test_printers::CaseName());

// The plain kinds are drawn where they lie in a DIB too: the in-place route is taken, not only
// its result matched.
TEST(DibFormRoute, PlainKindsAreFoundInTheBuffer) {
    GdiplusSession session;
    ASSERT_HR_EQ(session.Start(), S_OK);
    for (const Shape& shape : {Shape{9, 4, 24}, Shape{9, 4, 32}, Shape{9, 4, 32, true, true}}) {
        const Bytes dib = DibOf(Bitmap(shape));
        ComPtr<IStream> out = EmptyStream();
        BITMAPINFOHEADER header;
        SourceView view;
        ASSERT_HR_EQ(ReadSourceView(dib.data(), dib.size(), SourceForm::kDib, &header, &view),
                     S_OK);
        EXPECT_EQ(view.infoAt, 0u);
        EXPECT_EQ(view.pixelsAt, header.biCompression == BI_BITFIELDS ? 52u : 40u);
        PlainColourPage page;
        const PageJob job = colour_tests::CheckedPageJob(view, out.get(), header);
        EXPECT_HR_EQ(FindPlainColourPage(job, &page), S_OK) << shape.bits << " bits";
        EXPECT_EQ(view.form, SourceForm::kDib);
        const int64_t lastRow = static_cast<int64_t>(shape.height - 1) * -page.stride;
        EXPECT_EQ(page.topRow, dib.data() + view.pixelsAt + (shape.topDown ? 0 : lastRow));
    }
}

// The palette's place and the pixels' offset a DIB implies: header, masks after a 40-byte
// header, palette.
TEST(DibFormView, PixelOffsetFromTheHeaders) {
    struct Case {
        const char* name;
        DWORD size, compression, clrUsed;
        WORD bits;
        uint64_t paletteAt, entries, expected;
    } cases[] = {
        {"8 bits, palette implied", 40, BI_RGB, 0, 8, 40, 256, 40 + 1024},
        {"8 bits, 16 colours used", 40, BI_RGB, 16, 8, 40, 16, 40 + 64},
        {"1 bit, palette implied", 40, BI_RGB, 0, 1, 40, 2, 40 + 8},
        {"24 bits", 40, BI_RGB, 0, 24, 40, 0, 40},
        {"24 bits with a palette", 40, BI_RGB, 3, 24, 40, 3, 40 + 12},
        {"16 bits, masks after the header", 40, BI_BITFIELDS, 0, 16, 52, 0, 52},
        {"32 bits, masks after the header", 40, BI_BITFIELDS, 0, 32, 52, 0, 52},
        {"32 bits, masks inside a V5 header", 124, BI_BITFIELDS, 0, 32, 124, 0, 124},
        {"huge palette", 40, BI_RGB, 0xFFFFFFFFu, 8, 40, 0xFFFFFFFFu, 40 + 4 * 0xFFFFFFFFull},
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER header{};
        header.biSize = c.size;
        header.biCompression = c.compression;
        header.biClrUsed = c.clrUsed;
        header.biBitCount = c.bits;
        EXPECT_EQ(DibPaletteOffset(header), c.paletteAt) << c.name;
        EXPECT_EQ(PaletteEntries(header), c.entries) << c.name;
        EXPECT_EQ(DibPixelOffset(header), c.expected) << c.name;
    }
}

// Refused DIBs: the file's codes for the kinds the engine does not adjust, ERROR_INVALID_DATA
// for headers no DIB has and for hostile sizes; nothing written, the size untouched.
TEST(DibFormRefusals, AreTheFilesCodesAndTouchNothing) {
    for (const Named& row : malformed_bitmaps::RefusedDibs()) {
        const DibOutcome o = AdjustInForm(row.bytes, SourceForm::kDib);
        EXPECT_HR_EQ(o.hr, static_cast<HRESULT>(row.refusal)) << row.name;
        EXPECT_EQ(o.destinationCalls, 0) << row.name << ": the destination was touched";
        EXPECT_EQ(o.size, kSentinelSize) << row.name;
    }
    // A bitmap file is no DIB: its "BM" read as an info header size is none a DIB has (the
    // filter gives such a page the file form).
    const DibOutcome o = AdjustInForm(Bitmap({9, 4, 24}), SourceForm::kDib);
    EXPECT_HR_EQ(o.hr, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_EQ(o.destinationCalls, 0);
}

// A kind refused as a file is refused as a DIB with the same code.
TEST(DibFormRefusals, TheFilesKindVerdictsHold) {
    int compared = 0;
    for (const Named& row : hostile_bitmaps::HostileFiles()) {
        if (row.bytes.size() < 54 || row.bytes[0] != 'B' || row.bytes[1] != 'M')
            continue;
        BITMAPINFOHEADER header{};
        std::memcpy(&header, row.bytes.data() + 14, sizeof(header));
        if (header.biSize < kLeastInfoHeaderBytes || header.biSize > kMostInfoHeaderBytes ||
            14 + DibPixelOffset(header) != test_bitmaps::ReadLe32(row.bytes, 10))
            continue;  // no DIB holds this file's layout
        const DibOutcome asFile = AdjustInForm(row.bytes, SourceForm::kBitmapFile);
        const DibOutcome asDib = AdjustInForm(DibOf(row.bytes), SourceForm::kDib);
        EXPECT_HR_EQ(asDib.hr, asFile.hr) << row.name;
        if (SUCCEEDED(asFile.hr)) {
            EXPECT_TRUE(asDib.written == DibOf(asFile.written)) << row.name;
        }
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// Every row of the malformed-bitmap table as a DIB: refused without touching the destination,
// or a whole DIB never larger than 3 x its input + 4 KiB.
TEST(DibFormHostile, MalformedRowsAreRefusedOrBounded) {
    for (const Named& row : malformed_bitmaps::MalformedFiles()) {
        const Bytes dib = DibOf(row.bytes);
        for (bool crop : {false, true}) {
            const DibOutcome o =
                AdjustInForm(dib, SourceForm::kDib, crop ? Crop{1, 1, 5, 4} : Crop::WholePage());
            if (FAILED(o.hr)) {
                EXPECT_EQ(o.size, kSentinelSize) << row.name;
                EXPECT_TRUE(o.written.empty()) << row.name << ": a refusal wrote bytes";
                continue;
            }
            EXPECT_EQ(o.size, o.written.size()) << row.name;
            EXPECT_LE(o.written.size(), 3 * dib.size() + 4096) << row.name;
            BITMAPINFOHEADER out{};
            ASSERT_GE(o.written.size(), sizeof(out)) << row.name;
            std::memcpy(&out, o.written.data(), sizeof(out));
            EXPECT_EQ(out.biSize, 40u) << row.name;
        }
    }
}

// The stream the decoder reads for a DIB: the engine's file header, then the DIB's bytes as
// they lie, read-only; a file's bytes as they are.
TEST(DibFileStream, IsTheFileHeaderThenTheDib) {
    const Bytes dib = DibOf(Bitmap({5, 3, 24}));
    BITMAPINFOHEADER header;
    SourceView view;
    ASSERT_HR_EQ(ReadSourceView(dib.data(), dib.size(), SourceForm::kDib, &header, &view), S_OK);
    ComPtr<IStream> file;
    ASSERT_HR_EQ(CreateDecoderInput(view, file.put()), S_OK);
    EXPECT_EQ(StreamSize(file.get()), dib.size() + 14);
    const Bytes whole = StreamBytes(file.get());
    ASSERT_EQ(whole.size(), dib.size() + 14);
    EXPECT_EQ(whole[0], 'B');
    EXPECT_EQ(whole[1], 'M');
    EXPECT_EQ(test_bitmaps::ReadLe32(whole, 2), dib.size() + 14);
    EXPECT_EQ(test_bitmaps::ReadLe32(whole, 10), 54u);
    EXPECT_TRUE(Bytes(whole.begin() + 14, whole.end()) == dib);

    // Reads that straddle the header, and a seek past the end.
    ASSERT_HR_EQ(SeekTo(file.get(), 10), S_OK);
    BYTE piece[8] = {};
    ULONG read = 0;
    ASSERT_HR_EQ(file->Read(piece, sizeof(piece), &read), S_OK);
    EXPECT_EQ(read, 8u);
    EXPECT_EQ(piece[4], dib[0]);
    ASSERT_HR_EQ(SeekTo(file.get(), dib.size() + 100), S_OK);
    ASSERT_HR_EQ(file->Read(piece, sizeof(piece), &read), S_OK);
    EXPECT_EQ(read, 0u);

    ULONG written = 7;
    EXPECT_HR_EQ(file->Write(piece, 1, &written), STG_E_ACCESSDENIED);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(Bytes(whole.begin() + 14, whole.end()) == dib);

    const Bytes asFile = Bitmap({5, 3, 24});
    ComPtr<IStream> same;
    ASSERT_HR_EQ(CreateDecoderInput(colour_tests::FileViewOf(asFile), same.put()), S_OK);
    EXPECT_TRUE(StreamBytes(same.get()) == asFile);
}

}  // namespace
