// ReservedMemory: one reservation of address space (VirtualAlloc with MEM_RESERVE), whose
// pages are committed as they are needed and which is released (MEM_RELEASE) with its holder.
//
// A reservation costs address space only; what it commits is memory. Growing the committed
// part never moves what it holds, so a buffer kept here is never copied while it grows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com_api.h"

class ReservedMemory {
  public:
    ReservedMemory() = default;
    ~ReservedMemory() { Release(); }
    ReservedMemory(const ReservedMemory&) = delete;
    ReservedMemory& operator=(const ReservedMemory&) = delete;

    // Reserves `bytes` (rounded up by the platform) in place of what was held. False, with
    // nothing held, when the address space cannot be had.
    bool Reserve(size_t bytes);
    // Makes [0, bytes) readable and writable, in steps of kCommitStep but never past the
    // reservation. Pages committed before keep their content; new ones read as zero. False,
    // with the committed part as it was, when the memory cannot be had or `bytes` exceeds
    // the reservation.
    bool CommitUpTo(size_t bytes);
    // Gives back the whole pages past `bytes` (best effort: they stay committed if the
    // platform refuses).
    void DecommitFrom(size_t bytes);
    void Release();
    // Swaps two holders (the one-copy growth moves into a larger reservation this way).
    void Swap(ReservedMemory& other);

    uint8_t* data() const { return base_; }
    size_t reserved() const { return reserved_; }
    size_t committed() const { return committed_; }

    // The driver writes 64 KiB at a time: one commit per write, and at most this much
    // committed beyond what was written.
    static constexpr size_t kCommitStep = 64 * 1024;
    static constexpr size_t kPage = 4096;

  private:
    uint8_t* base_ = nullptr;
    size_t reserved_ = 0;
    size_t committed_ = 0;
};
