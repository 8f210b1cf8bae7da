// ShortWritingStream: an IStream that forwards every call to an inner stream, but whose Writes
// from the k-th on store only part of what they are given and still answer S_OK, with the
// count they did store, as a full medium or a faulty device stream may. Everything else, and
// the Writes before the k-th, reach the inner stream unchanged (ForwardingStream).
//
//     ComPtr<ShortWritingStream> app = ShortWritingStream::Create(EmptyStream().get(), 2, 100);
//     // the second and every later Write store at most 100 bytes each
#pragma once

#include <cstddef>

#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/forwarding_stream.h"

class ShortWritingStream final : public ForwardingStream {
  public:
    // Writes from the `fromWrite`-th (1-based) on store at most `keep` bytes each. Empty for a
    // null inner stream or when memory runs out.
    static ComPtr<ShortWritingStream> Create(IStream* inner, int fromWrite, ULONG keep);

    // inner(): the stream behind.
    int Writes() const { return writes_; }
    // Bytes the Writes stored (what they answered as written).
    ULONG64 Stored() const { return stored_; }

    // Write stores less from the k-th on; every other call is ForwardingStream's.
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;

  private:
    ShortWritingStream(IStream* inner, int fromWrite, ULONG keep);
    ~ShortWritingStream() override = default;

    int fromWrite_;
    ULONG keep_;
    int writes_ = 0;
    ULONG64 stored_ = 0;
};
