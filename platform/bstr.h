// Bstr: the one holder of an owned BSTR, freed with SysFreeString.
//
// Bstr(text) allocates a copy (empty when memory runs out); put() frees what is held before
// handing out the address for an out-parameter; detach() hands the string to the caller
// without freeing it.
#pragma once

#include <utility>

#include "platform/wia_api.h"  // the BSTR functions (the host declares them beside WIA's types)

class Bstr {
  public:
    Bstr() = default;
    explicit Bstr(const OLECHAR* text) : value_(SysAllocString(text)) {}
    ~Bstr() { reset(); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : value_(other.detach()) {}
    Bstr& operator=(Bstr&& other) noexcept {
        if (this != &other) {
            reset();
            value_ = other.detach();
        }
        return *this;
    }

    BSTR get() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }

    BSTR* put() {
        reset();
        return &value_;
    }

    BSTR detach() { return std::exchange(value_, nullptr); }
    void reset() {
        if (BSTR text = std::exchange(value_, nullptr))
            SysFreeString(text);
    }

  private:
    BSTR value_ = nullptr;
};
