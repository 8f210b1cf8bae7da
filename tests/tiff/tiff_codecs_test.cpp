// The TIFF codecs: PackBits and LZW round trips, and what their decoders refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/byte_builder.h"
#include "engine/tiff/tiff_codecs.h"
#include "engine/tiff/tiff_deflate.h"

namespace {

// Puts the LZW, PackBits and predictor code through its inverse and compares the bytes, then holds
// each encoder's output against the size MostEncodedBytes allows. The input comes from
// ScanLikeBytes, whose fixed seeds make every run repeat: the first 100 bytes of each 500 are
// 0xFF, the rest lie between 0 and 206. Decoders answer nullptr for success and a text naming the
// fault otherwise. An LzwTables object has to be allocated before it encodes or decodes.
std::vector<BYTE> ScanLikeBytes(size_t count, uint32_t seed) {
    std::vector<BYTE> bytes(count);
    uint32_t state = seed;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<BYTE>((i / 7) % 200 + ((state >> 16) & 7));
        if ((i / 100) % 5 == 0)
            bytes[i] = 0xFF;  // long runs
    }
    return bytes;
}

TEST(TiffLzw, RoundTripsAcrossTableClears) {
    LzwTables lzw;
    ASSERT_TRUE(lzw.Allocate());
    // One set of tables serves all sizes, so a call that left state behind would spoil the next
    // round. 200,000 bytes make far more codes than the 4,096 a 12-bit table can hold, which
    // forces clears.
    for (size_t size : {size_t{0}, size_t{1}, size_t{2}, size_t{300}, size_t{200000}}) {
        const std::vector<BYTE> in = ScanLikeBytes(size, 7);
        ByteBuilder out;
        ASSERT_TRUE(lzw.Encode(in.data(), in.size(), out)) << size;
        // The spare byte gives Decode a real pointer even when size is 0; it is dropped again
        // before the comparison.
        std::vector<BYTE> back(size + 1, 0xAB);
        EXPECT_EQ(lzw.Decode(out.data(), out.size(), back.data(), size), nullptr) << size;
        back.resize(size);
        EXPECT_EQ(back, in) << size;
    }
}

TEST(TiffLzw, RefusesWhatDecodesPastOrShortOfTheChunk) {
    LzwTables lzw;
    ASSERT_TRUE(lzw.Allocate());
    const std::vector<BYTE> in = ScanLikeBytes(5000, 3);
    ByteBuilder out;
    ASSERT_TRUE(lzw.Encode(in.data(), in.size(), out));
    // One byte longer than the input, so that the second call below may claim in.size() + 1
    // without pointing outside the buffer.
    std::vector<BYTE> back(in.size() + 1);
    EXPECT_STREQ(lzw.Decode(out.data(), out.size(), back.data(), in.size() - 1),
                 "strip or tile decodes past its size");
    EXPECT_STREQ(lzw.Decode(out.data(), out.size(), back.data(), in.size() + 1),
                 "strip or tile decodes short of its size");
}

TEST(TiffPackBits, RoundTripsRowByRow) {
    // Rows of 1 to 3 bytes come out all 0xFF, so a run carried across rows would show. Rows of 130
    // and 1000 pass the 128 bytes one PackBits run can cover.
    for (size_t rowBytes : {size_t{1}, size_t{2}, size_t{3}, size_t{130}, size_t{1000}}) {
        const std::vector<BYTE> in = ScanLikeBytes(rowBytes * 5, 11);
        ByteBuilder out;
        ASSERT_TRUE(EncodePackBits(in.data(), rowBytes, 5, out));
        std::vector<BYTE> back(in.size());
        EXPECT_EQ(DecodePackBits(out.data(), out.size(), back.data(), rowBytes, 5), nullptr);
        EXPECT_EQ(back, in) << rowBytes;
    }
}

TEST(TiffPredictor, EightAndSixteenBitsUndoWhatTheyApply) {
    // All 96 bytes fall in the first long run and are 0xFF, so differencing leaves the first pixel
    // of a row and turns the others to 0.
    std::vector<BYTE> rows = ScanLikeBytes(4 * 24, 5);
    const std::vector<BYTE> original = rows;
    ApplyHorizontalPredictor8(rows.data(), 24, 4, 3);
    EXPECT_NE(rows, original);
    UndoHorizontalPredictor8(rows.data(), 24, 4, 3);
    EXPECT_EQ(rows, original);
    for (bool big : {false, true}) {
        TiffOrder order;
        order.big = big;
        ApplyHorizontalPredictor16(rows.data(), 24, 4, 3, order);
        EXPECT_NE(rows, original);
        UndoHorizontalPredictor16(rows.data(), 24, 4, 3, order);
        EXPECT_EQ(rows, original);
    }
}

// The worst case the adjusted file's bound counts on holds for the encoders on what packs
// worst: noise, whose LZW codes each cover one byte or two, and PackBits literals of rows that
// never repeat.
TEST(TiffEncodedBound, NoEncoderWritesMoreThanItsWorstCase) {
    const struct {
        const char* name;
        uint32_t compression;
    } codecs[] = {{"none", 1}, {"PackBits", 32773}, {"LZW", 5}, {"Deflate", 8}};
    const size_t rowBytes = 1001;
    for (size_t rows : {size_t{1}, size_t{40}}) {
        std::vector<uint8_t> noise(rowBytes * rows);
        uint32_t state = 99;
        for (uint8_t& b : noise) {
            state = state * 1103515245u + 12345u;
            // Takes bits 23 to 30 of the state, as the low bits of such a generator repeat after
            // short periods.
            b = static_cast<uint8_t>(state >> 23);
        }
        for (const auto& codec : codecs) {
            ByteBuilder out;
            LzwTables lzw;
            bool encoded = true;
            if (codec.compression == 1)
                encoded = out.Append(noise.data(), noise.size());
            else if (codec.compression == 32773)
                encoded = EncodePackBits(noise.data(), rowBytes, rows, out);
            else if (codec.compression == 5)
                encoded = lzw.Allocate() && lzw.Encode(noise.data(), noise.size(), out);
            else
                encoded = DeflateChunk(noise.data(), noise.size(), out);
            ASSERT_TRUE(encoded) << codec.name;
            const uint64_t most = MostEncodedBytes(codec.compression, rowBytes, rows);
            EXPECT_LE(out.size(), most) << codec.name << ", " << rows << " rows";
            // Tight enough to mean something: within a quarter of the worst case.
            EXPECT_GE(out.size(), most * 3 / 4) << codec.name << ", " << rows << " rows";
        }
    }
}

}  // namespace
