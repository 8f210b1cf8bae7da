// The variant table as whole acquisitions through the real module under Wine: the driver
// double writes each kind, the filter adjusts it at the end of the stream, and the file the
// application receives is read back by the platform's own decoder and compared with the image
// it should hold; a kind the engine refuses reaches the application as the driver wrote it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/variants/read_back.h"
#include "tests/variants/variant_kinds.h"
#include "tests/windows/dll_fixture.h"

using namespace dll_tests;
using variant_kinds::VariantKind;

namespace {

class DllVariantKindTest : public DllAcquisitionTest,
                           public ::testing::WithParamInterface<VariantKind> {};

TEST_P(DllVariantKindTest, ApplicationReceivesTheImageOrTheDriversBytes) {
    const VariantKind& kind = GetParam();
    // Until the engine refuses it before decoding, the platform's decoder would take the
    // test program down with it.
    if (kind.faultsUnderWine && !kind.awaits.empty())
        GTEST_SKIP() << kind.name << ": " << kind.why;
    if (!kind.awaits.empty() && !std::getenv("TAMOSCN_VARIANTS_ALL"))
        GTEST_SKIP() << kind.name << " awaits " << kind.awaits;
    if (kind.verdict == variant_kinds::Verdict::kRefused) {
        // The engine's refusal: the page arrives as the driver wrote it.
        EXPECT_BYTES_EQ(Acquire(variant_kinds::kBrightness, variant_kinds::kContrast, kind.bytes),
                        kind.bytes)
            << kind.why;
        return;
    }
    const std::vector<uint8_t> received =
        Acquire(variant_kinds::kBrightness, variant_kinds::kContrast, kind.bytes);
    EXPECT_TRUE(variant_kinds::HeadersDescribeTheFile(received));
    variant_kinds::Image image;
    std::string error;
    ASSERT_TRUE(variant_kinds::ReadBack(received, &image, &error)) << error;
    EXPECT_TRUE(variant_kinds::SameImage(
        variant_kinds::ExpectedImage(kind, variant_kinds::kBrightness, variant_kinds::kContrast),
        kind.width, kind.height, image, variant_kinds::Tolerance(kind)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DllVariantKindTest,
                         ::testing::ValuesIn(variant_kinds::VariantKinds()),
                         test_printers::CaseName());

}  // namespace
