// The entropy-coded data's bytes: each 0xFF the bits make is followed by a stuffed 0x00 (one
// that padding makes too), the last byte is padded with ones, a marker is not stuffed, and a
// long run crosses the writer's gathering block without losing or doubling a byte.
#include <cstdint>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "engine/byte_builder.h"
#include "engine/jpeg/jpeg_bit_writer.h"
#include "tests/support/test_printers.h"

namespace {

struct BitsPut {
    uint32_t value;
    int count;
};

struct BitWriterCase {
    const char* name;
    std::vector<BitsPut> bits;  // in one run, then aligned
    std::vector<uint8_t> bytes;
};

void PrintTo(const BitWriterCase& bits, std::ostream* os) {
    *os << bits.name;
}

const BitWriterCase kBitWriterCases[] = {
    {"NothingPutNothingWritten", {}, {}},
    {"AByteOfOnesIsStuffed", {{0xFF, 8}}, {0xFF, 0x00}},
    {"APartByteIsPaddedWithOnes", {{0x5, 3}}, {0xBF}},
    {"PaddingThatMakesOnesIsStuffed", {{0xF, 4}}, {0xFF, 0x00}},
    {"AWordWithOnesInsideIsStuffedThere",
     {{0x12FF34, 24}, {0x56, 8}},
     {0x12, 0xFF, 0x00, 0x34, 0x56}},
    {"AWordWithoutOnesGoesOutWhole",
     {{0x123456, 24}, {0x78, 8}, {0x9, 4}},
     {0x12, 0x34, 0x56, 0x78, 0x9F}},
    {"TheWidestCodeAndItsExtraBits",
     {{0x7FFFFFF, 27}, {0x0, 5}},
     {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xE0}},
    {"BitsAboveTheCountAreNotWritten", {{0xFFFFFF00, 8}, {0x1FE, 1}}, {0x00, 0x7F}},
};

class JpegBitWriterTest : public ::testing::TestWithParam<BitWriterCase> {};

TEST_P(JpegBitWriterTest, StuffsAndPads) {
    const BitWriterCase& bits = GetParam();
    ByteBuilder out;
    {
        jpeg::BitWriter writer(&out);
        jpeg::BitWriter::Run run = writer.Begin();
        for (const BitsPut& put : bits.bits)
            jpeg::BitWriter::Put(run, put.value, put.count);
        writer.End(run);
        writer.Align();
        ASSERT_TRUE(writer.Ok());
    }
    EXPECT_BYTES_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()), bits.bytes);
}

INSTANTIATE_TEST_SUITE_P(Runs, JpegBitWriterTest, ::testing::ValuesIn(kBitWriterCases),
                         test_printers::CaseName());

TEST(JpegBitWriterTest, MarkerAfterPaddingIsNotStuffed) {
    ByteBuilder out;
    {
        jpeg::BitWriter writer(&out);
        jpeg::BitWriter::Run run = writer.Begin();
        jpeg::BitWriter::Put(run, 0x0, 1);
        writer.End(run);
        writer.Align();
        writer.Marker(0xD3);
        run = writer.Begin();
        jpeg::BitWriter::Put(run, 0xAB, 8);
        writer.End(run);
        writer.Align();
        ASSERT_TRUE(writer.Ok());
    }
    EXPECT_BYTES_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()),
                    (std::vector<uint8_t>{0x7F, 0xFF, 0xD3, 0xAB}));
}

// Runs of the most a block can put out (64 codes of 27 bits, every byte stuffed), several
// times the writer's gathering block: every byte once, in order, and none written past the
// block (under the sanitizers) before the gathered bytes go out.
TEST(JpegBitWriterTest, LongRunsCrossTheGatheringBlock) {
    constexpr int kRuns = 40;
    ByteBuilder out;
    std::vector<uint8_t> expected;
    {
        jpeg::BitWriter writer(&out);
        for (int r = 0; r < kRuns; ++r) {
            jpeg::BitWriter::Run run = writer.Begin();
            // 1,720 ones (215 bytes), then the run's number, so that a byte lost or doubled
            // shows.
            for (int i = 0; i < 63; ++i)
                jpeg::BitWriter::Put(run, 0x7FFFFFF, 27);
            jpeg::BitWriter::Put(run, 0x7FFFF00u | static_cast<uint32_t>(r & 0x7F), 27);
            writer.End(run);
            for (int i = 0; i < 215; ++i) {
                expected.push_back(0xFF);
                expected.push_back(0x00);
            }
            expected.push_back(static_cast<uint8_t>(r & 0x7F));
        }
        writer.Align();
        ASSERT_TRUE(writer.Ok());
    }
    EXPECT_BYTES_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()), expected);
}

}  // namespace
