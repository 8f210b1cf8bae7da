// A block's coefficients packed into its 64 bytes of plane and back: every form that fits comes
// back as it went in (narrow values, the escape's own value and the wide ones, the DC at its
// extremes), a form one byte too long is not packed, and no byte past the 64 is written.
#include <cstdint>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "engine/jpeg/jpeg_packed_block.h"
#include "tests/support/test_printers.h"

namespace {

struct PackedBlockCase {
    const char* name;
    int narrow;  // AC coefficients within a byte
    int wide;    // AC coefficients that take the escape and two bytes
    int32_t dc;
    bool fits;  // 10 bytes of head, then 1 per narrow and 3 per wide, at most 64
};

void PrintTo(const PackedBlockCase& block, std::ostream* os) {
    *os << block.name;
}

const PackedBlockCase kPackedBlockCases[] = {
    {"DcAlone", 0, 0, -1023, true},
    {"FiftyFourNarrowFillTheBlock", 54, 0, 1023, true},
    {"FiftyFiveNarrowAreOneByteTooMany", 55, 0, 0, false},
    {"EighteenWideFillTheBlock", 0, 18, -1, true},
    {"NineteenWideAreTooMany", 0, 19, 1, false},
    {"NarrowAndWideFillTheBlock", 51, 1, 512, true},
    {"NarrowAndWideOneByteTooMany", 52, 1, -512, false},
    {"EveryCoefficientNotZero", 63, 0, 7, false},
};

// The block's coefficients: `narrow + wide` of them spread over the zigzag positions 1..63,
// the wide ones among them at even intervals, each kind cycling through its edge values.
uint64_t PackedBlockCoefficients(const PackedBlockCase& block, int32_t zigzag[64]) {
    static const int32_t kNarrow[] = {1, -1, 127, -127, 64, -2};
    static const int32_t kWideValues[] = {-128, 128, 1023, -1023, 300, -255};
    for (int z = 0; z < 64; ++z)
        zigzag[z] = 0;
    zigzag[0] = block.dc;
    const int total = block.narrow + block.wide;
    uint64_t nonzero = 0;
    for (int i = 0; i < total; ++i) {
        const int z = 1 + (i * 10) % 63;  // 10 and 63 share no factor: every position once
        const bool wide = (i * block.wide) / total != ((i + 1) * block.wide) / total;
        zigzag[z] = wide ? kWideValues[i % 6] : kNarrow[i % 6];
        nonzero |= uint64_t{1} << z;
    }
    return nonzero;
}

class JpegPackedBlockTest : public ::testing::TestWithParam<PackedBlockCase> {};

TEST_P(JpegPackedBlockTest, PacksWhatFitsAndGivesItBack) {
    const PackedBlockCase& block = GetParam();
    int32_t zigzag[64];
    const uint64_t nonzero = PackedBlockCoefficients(block, zigzag);
    // On the heap, exactly 64 bytes: a write past them is an error under the sanitizers.
    std::vector<BYTE> packed(64);
    ASSERT_EQ(jpeg::PackBlock(zigzag, nonzero, packed.data()), block.fits);
    if (!block.fits)
        return;
    int32_t unpacked[64];
    const int32_t kUnwritten = 0x7777;
    for (int z = 0; z < 64; ++z)
        unpacked[z] = kUnwritten;
    EXPECT_EQ(jpeg::UnpackBlock(packed.data(), unpacked), nonzero);
    EXPECT_EQ(unpacked[0], block.dc) << "the DC";
    for (int z = 1; z < 64; ++z)
        EXPECT_EQ(unpacked[z], (nonzero >> z) & 1 ? zigzag[z] : kUnwritten) << "coefficient " << z;
}

INSTANTIATE_TEST_SUITE_P(Blocks, JpegPackedBlockTest, ::testing::ValuesIn(kPackedBlockCases),
                         test_printers::CaseName());

}  // namespace
