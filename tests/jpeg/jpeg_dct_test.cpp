// The transforms as the decoder and the writer call them (eight lanes at a time where the
// processor has SSE2) against their plain forms, value for value: on blocks of every kind an
// 8-bit page gives, and on the blocks a hostile file can hold, which the vector form must
// hand to the plain one.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>

#include <gtest/gtest.h>

#include "engine/jpeg/jpeg_dct.h"
#include "engine/jpeg/jpeg_dct_sse2.h"

namespace {

struct CoefficientCase {
    const char* name;
    int64_t dcLimit, acLimit;  // dequantised magnitudes drawn up to these (coefficients at most
                               // 32,767)
    int quantLow, quantHigh;   // quantiser values drawn between these
    int acShare;               // in 64: how many AC coefficients are not 0, about
    bool vectorTakesAll;       // every block within 16 bits: the vector form must take it
};

const CoefficientCase kCoefficientCases[] = {
    // What an 8-bit page's coefficients dequantise to (the DC at most 8 x 128, an AC less).
    {"DcOnly", 1024, 0, 1, 255, 0, true},
    {"PageLike", 1024, 400, 1, 99, 20, true},
    {"Busy", 1024, 1024, 1, 16, 64, true},
    // Past it: what only a hostile file holds.
    {"BeyondAPagesRange", 4096, 4096, 1, 255, 8, false},
    {"NearSixteenBits", 32767, 16383, 1, 2, 64, false},
    {"Hostile", int64_t{32767} * 65535, int64_t{32767} * 65535, 1, 65535, 64, false},
};

void PrintTo(const CoefficientCase& k, std::ostream* os) {
    *os << k.name;
}

class JpegInverseDctTest : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P(JpegInverseDctTest, GivesThePlainFormsSamples) {
    const CoefficientCase& k = GetParam();
    std::mt19937 random(20270104);
    int vectorTook = 0;
    constexpr int kBlocks = 2000;
    for (int b = 0; b < kBlocks; ++b) {
        int16_t coefficients[64];
        uint16_t quant[64];
        for (int i = 0; i < 64; ++i) {
            quant[i] =
                static_cast<uint16_t>(k.quantLow + random() % (k.quantHigh - k.quantLow + 1));
            int64_t limit = (i == 0 ? k.dcLimit : k.acLimit) / quant[i];
            limit = limit < 32767 ? limit : 32767;
            const bool zero = i > 0 && static_cast<int>(random() % 64) >= k.acShare;
            coefficients[i] = static_cast<int16_t>(
                zero ? 0 : static_cast<int64_t>(random() % (2 * limit + 1)) - limit);
        }
        BYTE plain[8 * 12], used[8 * 12];  // rows 12 apart: the stride is honoured
        std::memset(plain, 0xA5, sizeof plain);
        std::memset(used, 0xA5, sizeof used);
        jpeg::InverseDctPlain(coefficients, quant, plain, 12);
        jpeg::InverseDct(coefficients, quant, used, 12);
        for (int i = 0; i < 8 * 12; ++i)
            ASSERT_EQ(int{used[i]}, int{plain[i]})
                << k.name << ", block " << b << ": sample (" << i % 12 << ", " << i / 12
                << ") against the plain form's";
#if defined(TAMOSCN_JPEG_SSE2)
        BYTE vector[8 * 12];
        if (jpeg::InverseDctSse2(coefficients, quant, vector, 12)) {
            ++vectorTook;
        }
#endif
    }
#if defined(TAMOSCN_JPEG_SSE2)
    if (k.vectorTakesAll) {
        EXPECT_EQ(vectorTook, kBlocks) << k.name << ": blocks the vector form handed on";
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Blocks, JpegInverseDctTest, ::testing::ValuesIn(kCoefficientCases),
                         [](const ::testing::TestParamInfo<CoefficientCase>& info) {
                             return info.param.name;
                         });

struct SampleCase {
    const char* name;
    int (*sample)(std::mt19937& random, int x, int y);
};

const SampleCase kSampleCases[] = {
    {"Noise", [](std::mt19937& random, int, int) { return static_cast<int>(random() % 256); }},
    {"Black", [](std::mt19937&, int, int) { return 0; }},
    {"White", [](std::mt19937&, int, int) { return 255; }},
    {"Checkerboard", [](std::mt19937&, int x, int y) { return (x + y) % 2 ? 255 : 0; }},
    {"Edges", [](std::mt19937& random, int x,
                 int y) { return (x < static_cast<int>(random() % 2 + 3)) != (y > 4) ? 255 : 0; }},
    {"Ramp", [](std::mt19937&, int x, int y) { return x * 32 + y * 3; }},
};

void PrintTo(const SampleCase& k, std::ostream* os) {
    *os << k.name;
}

class JpegForwardDctTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(JpegForwardDctTest, GivesThePlainFormsCoefficients) {
    const SampleCase& k = GetParam();
    std::mt19937 random(4);
    for (int b = 0; b < 500; ++b) {
        BYTE samples[8 * 11];  // rows 11 apart
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 11; ++x)
                samples[y * 11 + x] = static_cast<BYTE>(k.sample(random, x, y));
        int32_t plain[64], used[64];
        jpeg::ForwardDctPlain(samples, 11, plain);
        jpeg::ForwardDct(samples, 11, used);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(used[i], plain[i]) << k.name << ", block " << b << ": coefficient " << i
                                         << " against the plain form's";
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, JpegForwardDctTest, ::testing::ValuesIn(kSampleCases),
                         [](const ::testing::TestParamInfo<SampleCase>& info) {
                             return info.param.name;
                         });

}  // namespace
