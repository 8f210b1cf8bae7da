// RefCounted: the one AddRef and Release of the project's COM objects that live on the heap.
//
// The rule for every such object: it starts with one reference, its creator's, and its Create
// function hands that reference out in a ComPtr (ComPtr<T>::attach). The last Release deletes
// the object. Counting is interlocked; nothing else is made thread-safe by it.
//
//     class Thing final : public RefCounted<IStream> { ... };
//     ComPtr<Thing> Thing::Create() { return ComPtr<Thing>::attach(new (std::nothrow) Thing); }
//
// QueryInterface stays with each class: which interfaces it answers, and what a null
// out-pointer gets, differ from class to class. A class with several interfaces names them
// all; their IUnknown methods share the one count.
#pragma once

#include "platform/com_api.h"

template <class... Interfaces>
class RefCounted : public Interfaces... {
  public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&refs_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG refs = InterlockedDecrement(&refs_);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

    // The current count, for tests and diagnostics.
    ULONG References() const { return static_cast<ULONG>(refs_); }

  protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

  private:
    LONG volatile refs_ = 1;
};
