#include "engine/destination_growth.h"

#include "platform/stream_size.h"

DestinationGrowth::DestinationGrowth(IStream* destination, ULONG64 start, ULONG64 fileBytes)
    : destination_(destination), start_(start) {
    if (!destination_)
        return;
    ULONG64 current = 0;
    if (FAILED(StatStreamSize(destination_, &current)) || fileBytes > ~ULONG64{0} - start)
        return;
    const ULONG64 end = start + fileBytes;
    if (current >= end)
        return;
    ULARGE_INTEGER size;
    size.QuadPart = end;
    if (FAILED(destination_->SetSize(size)))
        return;
    originalSize_ = current;
    grew_ = true;
}

void DestinationGrowth::Undo(ULONG64 written) {
    if (!grew_)
        return;
    grew_ = false;
    // start_ + written stays within the end the growth reached.
    const ULONG64 kept = start_ + written;
    ULARGE_INTEGER size;
    size.QuadPart = kept > originalSize_ ? kept : originalSize_;
    destination_->SetSize(size);  // a refusal leaves the grown size: nothing more can be done
}
