// The IStream calls that a stream over bytes it changes in place answers the same way: nothing
// to commit or revert, and no ranges to lock. A stream class derives from it over its counted
// base and writes only the calls that are its own.
//
//     class Thing final : public InPlaceStreamCalls<RefCounted<IStream>> { ... };
#pragma once

#include "platform/com_api.h"

template <class CountedBase>
class InPlaceStreamCalls : public CountedBase {
  public:
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }

  protected:
    InPlaceStreamCalls() = default;
    ~InPlaceStreamCalls() override = default;
};
