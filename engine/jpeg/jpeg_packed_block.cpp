/*
 * Packs a block's quantised coefficients into 64 bytes and restores them. Both directions walk the
 * mask's set bits from the lowest up, so the values carry no positions: their order and the mask
 * place them.
 */
#include "engine/jpeg/jpeg_packed_block.h"

#include <cstddef>

#include "engine/jpeg/jpeg_bit_scan.h"

namespace jpeg {

namespace {

constexpr int8_t kWide = -128;  // the escape: two bytes follow
constexpr size_t kHeadBytes = 10;

}  // namespace

bool PackBlock(const int32_t zigzag[64], uint64_t nonzero, BYTE packed[64]) {
    size_t n = kHeadBytes;
    for (uint64_t rest = nonzero; rest; rest &= rest - 1) {
        const int32_t v = zigzag[LowestBit(rest)];
        // -128 is left out because that byte is the escape, so it takes three bytes itself; 300
        // (0x012C) is stored as 80 2C 01.
        const bool narrow = v >= -127 && v <= 127;
        // Tested before the write, so nothing lands past byte 64: the head leaves 54 bytes, enough
        // for 54 narrow values or 18 wide ones.
        if (n + (narrow ? 1 : 3) > 64)
            return false;
        if (narrow) {
            packed[n++] = static_cast<BYTE>(v);
        } else {
            packed[n++] = static_cast<BYTE>(kWide);
            packed[n++] = static_cast<BYTE>(v);
            packed[n++] = static_cast<BYTE>(static_cast<uint32_t>(v) >> 8);
        }
    }
    for (int i = 0; i < 8; ++i)
        packed[i] = static_cast<BYTE>(nonzero >> (8 * i));
    packed[8] = static_cast<BYTE>(zigzag[0]);
    packed[9] = static_cast<BYTE>(static_cast<uint32_t>(zigzag[0]) >> 8);
    return true;
}

uint64_t UnpackBlock(const BYTE packed[64], int32_t zigzag[64]) {
    uint64_t nonzero = 0;
    for (int i = 0; i < 8; ++i)
        nonzero |= uint64_t{packed[i]} << (8 * i);
    // The cast restores the sign: bytes FE FF give 0xFFFE, which is -2.
    zigzag[0] = static_cast<int16_t>(packed[8] | packed[9] << 8);
    size_t n = kHeadBytes;
    for (uint64_t rest = nonzero; rest; rest &= rest - 1) {
        const int8_t v = static_cast<int8_t>(packed[n++]);
        if (v != kWide) {
            zigzag[LowestBit(rest)] = v;
        } else {
            zigzag[LowestBit(rest)] = static_cast<int16_t>(packed[n] | packed[n + 1] << 8);
            n += 2;
        }
    }
    return nonzero;
}

}  // namespace jpeg
