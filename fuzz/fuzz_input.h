// Takes typed values off the front of a fuzzer's input: a fixed-length prefix of settings,
// then the rest as the bytes under test. Missing bytes read as 0, so every input is usable
// and a seed's prefix stays aligned under mutation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/com_api.h"
#include "platform/little_endian.h"

class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() {
        uint8_t value = 0;
        Take(&value, 1);
        return value;
    }
    uint16_t U16() {
        uint8_t b[2] = {};
        Take(b, 2);
        return little_endian::Read16(b);
    }
    LONG Long() {
        uint8_t b[4] = {};
        Take(b, 4);
        const uint32_t u = little_endian::Read32(b);
        LONG value;
        std::memcpy(&value, &u, sizeof value);
        return value;
    }
    // Everything not taken yet.
    std::vector<uint8_t> Rest() {
        std::vector<uint8_t> rest(data_ + offset_, data_ + size_);
        offset_ = size_;
        return rest;
    }

  private:
    void Take(void* out, size_t count) {
        const size_t available = size_ - offset_ < count ? size_ - offset_ : count;
        std::memcpy(out, data_ + offset_, available);
        offset_ += available;
    }

    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

// Stops the fuzzer with a message when an invariant does not hold: libFuzzer reports the
// abort as a crash and keeps the input.
void FuzzCheckFailed(const char* file, int line, const char* condition);
#define FUZZ_CHECK(condition)                                \
    do {                                                     \
        if (!(condition))                                    \
            FuzzCheckFailed(__FILE__, __LINE__, #condition); \
    } while (0)
