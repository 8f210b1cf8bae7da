// RefCounted: the one AddRef and Release of the project's COM objects that live on the heap.
//
// The rule for every such object: it starts with one reference, its creator's, and its Create
// function hands that reference on, in a ComPtr (ComPtr<T>::attach) or through the out-pointer
// of a platform-style function (CreateMemoryStream). The last Release deletes the object.
// Counting is interlocked; nothing else is made thread-safe by it.
//
//     class Thing final : public RefCounted<IStream> { ... };
//     ComPtr<Thing> Thing::Create() { return ComPtr<Thing>::attach(new (std::nothrow) Thing); }
//
// QueryInterface stays with each class, since which interfaces it answers differs; a class
// that answers every IID it knows with one pointer writes it with AnswerQueryInterface below.
// A class with several interfaces names them all; their IUnknown methods share the one count.
#pragma once

#include <initializer_list>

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

// The QueryInterface of an object that answers each of `answered` with `self`: E_POINTER for a
// null ppv; else *ppv is `self` with a new reference (S_OK), or null (E_NOINTERFACE).
//
//     return AnswerQueryInterface(static_cast<IStream*>(this), riid, ppv,
//                                 {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream});
template <class Interface>
HRESULT AnswerQueryInterface(Interface* self, REFIID riid, void** ppv,
                             std::initializer_list<const IID*> answered) {
    if (!ppv)
        return E_POINTER;
    for (const IID* iid : answered) {
        if (IsEqualIID(riid, *iid)) {
            *ppv = self;
            self->AddRef();
            return S_OK;
        }
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}
