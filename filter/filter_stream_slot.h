// FilterStreamSlot: the filter object's current filter stream, used by one call at a time.
//
// The class is registered ThreadingModel Both, so COM does not serialise calls into one filter
// object. The service calls an object from one thread at a time; a caller that does not must
// still not make the filter use a stream after its release or release it twice. Every call that
// works with the current stream claims the slot with one atomic exchange, which takes the
// stream out (or finds none), and puts a stream or nothing back when it ends. A call that finds
// the slot claimed by another does not wait: it gets no stream and answers kFilterObjectBusy.
// Callers that keep to one thread at a time never meet a claimed slot.
//
//     FilterStreamSlot::Claim claim(slot_);
//     if (!claim.Held())
//         return kFilterObjectBusy;
//     ComPtr<KBFilterStream>& stream = claim.Stream();   // empty, or the current stream
//     ...                                                // reset or replace it at will
//     // the end of the claim's scope makes whatever `stream` holds the current stream
#pragma once

#include <atomic>
#include <cstdint>

#include "filter/kb_filter_stream.h"
#include "platform/com_api.h"
#include "platform/com_ptr.h"

// What a call answers when another call is using the same filter object at that moment.
inline HRESULT FilterObjectBusy() {
    return HRESULT_FROM_WIN32(ERROR_BUSY);
}

class FilterStreamSlot {
  public:
    FilterStreamSlot() = default;
    ~FilterStreamSlot();  // releases the current stream
    FilterStreamSlot(const FilterStreamSlot&) = delete;
    FilterStreamSlot& operator=(const FilterStreamSlot&) = delete;

    // Whether a stream is current (false while a call has the slot claimed), for tests.
    bool HasStream() const;

    class Claim {
      public:
        explicit Claim(FilterStreamSlot& slot);
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        // False when another call has the slot: Stream() is then empty and nothing is put back.
        bool Held() const { return slot_ != nullptr; }
        ComPtr<KBFilterStream>& Stream() { return stream_; }

      private:
        FilterStreamSlot* slot_ = nullptr;
        ComPtr<KBFilterStream> stream_;
    };

  private:
    // No stream lives at address 1: the value marks a slot claimed by a call.
    static constexpr uintptr_t kClaimed = 1;

    // 0, kClaimed, or the address of the current stream, whose reference the slot owns.
    std::atomic<uintptr_t> current_{0};
};
