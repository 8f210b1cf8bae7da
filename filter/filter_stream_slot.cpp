// FilterStreamSlot (see filter_stream_slot.h).
#include "filter/filter_stream_slot.h"

namespace {

KBFilterStream* StreamAt(uintptr_t value) {
    return reinterpret_cast<KBFilterStream*>(value);
}

}  // namespace

FilterStreamSlot::~FilterStreamSlot() {
    const uintptr_t held = current_.load(std::memory_order_acquire);
    if (held != 0 && held != kClaimed)
        StreamAt(held)->Release();
}

bool FilterStreamSlot::HasStream() const {
    const uintptr_t held = current_.load(std::memory_order_acquire);
    return held != 0 && held != kClaimed;
}

FilterStreamSlot::Claim::Claim(FilterStreamSlot& slot) {
    // Acquire: the stream's state as the call that put it back left it.
    const uintptr_t held = slot.current_.exchange(kClaimed, std::memory_order_acquire);
    if (held == kClaimed)
        return;  // another call has it; the marker it finds stays for that call to replace
    slot_ = &slot;
    stream_ = ComPtr<KBFilterStream>::attach(StreamAt(held));
}

FilterStreamSlot::Claim::~Claim() {
    if (slot_)
        slot_->current_.store(reinterpret_cast<uintptr_t>(stream_.detach()),
                              std::memory_order_release);
}
