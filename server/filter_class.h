// CFilterClass: the class factory of the filter object. It has no state of its own: one
// instance with static storage serves every caller, its AddRef and Release only move the
// module's count (answering 2 and 1), and it is never deleted.
#pragma once

#include "platform/com_api.h"

class CFilterClass : public IClassFactory {
  public:
    constexpr CFilterClass() = default;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IClassFactory: refuses aggregation; hands out a new filter object queried for riid.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;
};

// The one factory, made on first use (one-time construction is thread-safe).
CFilterClass& FilterClassInstance();
