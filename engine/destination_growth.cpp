/*
 * The constructor records the old size only once SetSize has succeeded, and Undo relies on that
 * record.
 */
#include "engine/destination_growth.h"

#include "platform/stream_size.h"

DestinationGrowth::DestinationGrowth(IStream* destination, ULONG64 fileBytes)
    : destination_(destination) {
    if (!destination_)
        return;
    ULONG64 current = 0;
    if (FAILED(StatStreamSize(destination_, &current)) || current >= fileBytes)
        return;
    ULARGE_INTEGER size;
    size.QuadPart = fileBytes;
    if (FAILED(destination_->SetSize(size)))
        return;
    originalSize_ = current;
    grew_ = true;
}

void DestinationGrowth::Undo(ULONG64 written) {
    if (!grew_)
        return;
    // Cleared first, so a repeated Undo does nothing.
    grew_ = false;
    ULARGE_INTEGER size;
    // Grown from 100 to 1000 bytes, the stream shrinks to 300 after 300 written, but to 100 after
    // 40.
    size.QuadPart = written > originalSize_ ? written : originalSize_;
    destination_->SetSize(size);  // a refusal leaves the grown size: nothing more can be done
}
