// The variant table through the engine, in both builds: each kind is adjusted, rewritten or
// refused as the table says, the same on the host and under Wine, and every file written is
// read back (under Wine by the platform's own decoder) as the image it should hold. A second
// test asks the decoder itself what it makes of each kind, so that the host stand-in is seen
// to answer as the platform does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "platform/com_ptr.h"
#include "platform/gdiplus_api.h"
#include "tests/support/adjust_call.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/variants/read_back.h"
#include "tests/variants/variant_kinds.h"

namespace variant_kinds {
namespace {

bool UnderWine() {
#ifdef _WIN32
    return true;  // the Windows build runs here only under Wine
#else
    return false;
#endif
}

class VariantTable : public ::testing::TestWithParam<VariantKind> {};

TEST_P(VariantTable, IsAdjustedRewrittenOrRefusedAndReadsBackAsTheImageItHolds) {
    const VariantKind& kind = GetParam();
    // Until the engine refuses it before decoding, the platform's decoder would take the
    // test program down with it.
    if (kind.faultsUnderWine && UnderWine() && !kind.awaits.empty())
        GTEST_SKIP() << kind.name << ": " << kind.why;
    // TAMOSCN_VARIANTS_ALL=1 runs them anyway, to see where the awaited fix stands.
    if (!kind.awaits.empty() && !std::getenv("TAMOSCN_VARIANTS_ALL"))
        GTEST_SKIP() << kind.name << " awaits " << kind.awaits;
    ComPtr<IStream> source = StreamWithBytes(kind.bytes);
    ComPtr<IStream> destination = EmptyStream();
    ASSERT_TRUE(source && destination);
    ULONG64 size = 0;
    const HRESULT hr =
        AdjustBitmapStreamCode(source.get(), destination.get(), {kBrightness, kContrast}, &size);
    const std::vector<uint8_t> written = StreamBytes(destination.get());

    if (kind.verdict == Verdict::kRefused) {
        EXPECT_HR_EQ(hr, kind.refusal) << kind.why;
        EXPECT_EQ(written.size(), 0u) << "a refused source left bytes in the destination";
        return;
    }
    ASSERT_HR_EQ(hr, S_OK);
    EXPECT_EQ(size, written.size()) << "the reported size is not the file's";
    EXPECT_TRUE(HeadersDescribeTheFile(written));
    Image image;
    std::string error;
    ASSERT_TRUE(ReadBack(written, &image, &error)) << error;
    EXPECT_TRUE(SameImage(ExpectedImage(kind, kBrightness, kContrast), kind.width, kind.height,
                          image, Tolerance(kind)));
}

// What the decoder makes of the file: in the Windows build the real platform answers (Wine's),
// on the host the stand-in (Windows' recorded answers); the table holds both.
TEST_P(VariantTable, DecoderGivesThePlatformsFormatOrRefuses) {
    using namespace Gdiplus;
    using namespace Gdiplus::DllExports;
    const VariantKind& kind = GetParam();
    if (kind.faultsUnderWine && UnderWine())
        GTEST_SKIP() << kind.name << ": " << kind.why;
    GdiplusStartupInput input;
    ULONG_PTR token = 0;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    ComPtr<IStream> stream = StreamWithBytes(kind.bytes);
    GpBitmap* bitmap = nullptr;
    const Status status = GdipCreateBitmapFromStream(stream.get(), &bitmap);
    const INT expected = kind.decodedFormat;
    if (expected == 0) {
        EXPECT_EQ(status, static_cast<Status>(kind.decoderStatus)) << "Status of the decoding";
    } else {
        EXPECT_EQ(status, Ok) << "Status of the decoding";
        PixelFormat format = 0;
        if (bitmap)
            GdipGetImagePixelFormat(bitmap, &format);
        EXPECT_EQ(format, expected)
            << "pixel format 0x" << std::hex << format << ", expected 0x" << expected;
    }
    if (bitmap)
        GdipDisposeImage(bitmap);
    stream.reset();
    GdiplusShutdown(token);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VariantTable, ::testing::ValuesIn(VariantKinds()),
                         test_printers::CaseName());

}  // namespace
}  // namespace variant_kinds
