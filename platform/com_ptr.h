// ComPtr: the one holder of an owned COM reference.
//
// attach() takes over a reference without AddRef; copy() takes a new one with AddRef.
// put() releases what is held before handing out the address for an out-parameter.
// detach() hands the reference to the caller without Release.
#pragma once

#include <utility>

#include "platform/com_api.h"

template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : p_(other.detach()) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = other.detach();
        }
        return *this;
    }

    // Takes over the caller's reference.
    static ComPtr attach(T* p) {
        ComPtr holder;
        holder.p_ = p;
        return holder;
    }
    // Takes a reference of its own.
    static ComPtr copy(T* p) {
        if (p)
            p->AddRef();
        return attach(p);
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    T** put() {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

    T* detach() { return std::exchange(p_, nullptr); }
    void reset() {
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }

  private:
    T* p_ = nullptr;
};
