// The project's own growable memory stream, in both builds: the host's answer to
// CreateStreamOnHGlobal and, on Windows as well, the filter stream's memory buffer (the
// platform's HGLOBAL stream reallocates and copies its whole block on every growth).
//
// Empty at creation; grows geometrically on write (a file buffer, below: in place), while SetSize
// gives it exactly the memory asked for (growing or trimming); reads back after a seek; Stat and a
// seek from the end count the bytes written, not the capacity; Clone shares the memory and has its
// own position; Commit and Revert do nothing; LockRegion answers STG_E_INVALIDFUNCTION; the
// memory goes with the last reference of the stream and of its clones.
//
// A write whose growth cannot be had writes nothing and answers STG_E_MEDIUMFULL (SetSize:
// E_OUTOFMEMORY); a size or position beyond what one allocation can hold is refused with
// STG_E_MEDIUMFULL; a seek to a negative position or with an unknown origin answers
// STG_E_INVALIDFUNCTION. Not safe for calls from two threads at once, but for the counts.
#pragma once

#include <cstdint>

#include "platform/com_api.h"

// A memory stream that buffers one file whose first bytes declare its size, and never copies
// itself while it grows. Until `headerBytes` have arrived its bytes sit on the heap (a few
// dozen bytes); the write or SetSize that completes them reserves address space for the whole
// file, `reservation(header)` bytes (0, or more than `limit`: `limit`, for a header that
// declares nothing usable), and moves the header there. From then on pages are committed as
// the content grows (in 64 KiB steps), in place. A write past the reservation (a header that
// lied small) moves the content once into a reservation of `limit`; a size or position past
// `limit` is refused with STG_E_MEDIUMFULL. A reservation or commit that cannot be had fails
// the write with STG_E_MEDIUMFULL (SetSize: E_OUTOFMEMORY), nothing written. A header that
// lies big costs address space only: memory is committed for the bytes that arrive.
struct FileBufferRule {
    size_t headerBytes;                          // at most kMostFileHeaderBytes
    ULONG64 (*reservation)(const BYTE* header);  // the header's `headerBytes` first bytes
    ULONG64 limit;
};
constexpr size_t kMostFileHeaderBytes = 256;

// As CreateMemoryStream; E_INVALIDARG also for a null or unusable rule. `rule` must outlive
// the stream and its clones.
HRESULT CreateFileBufferStream(const FileBufferRule* rule, IStream** stream);

// Returns S_OK with a new stream holding one reference, E_INVALIDARG for a null out-pointer,
// or E_OUTOFMEMORY.
HRESULT CreateMemoryStream(IStream** stream);

// A stream whose whole content is one block of this process's memory (the memory stream
// here; a tool's mapped input file) answers IStreamBytes, so that a reader can use the bytes
// where they are instead of copying them out with Read. The block stays valid and unchanged
// until the stream is next written or resized, or released.
struct IStreamBytes : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Bytes(const BYTE** bytes, uint64_t* size) = 0;
};
extern "C" const IID IID_IStreamBytes;

// The content of `stream` in place: S_OK with [*bytes, *bytes + *size) when the stream
// answers IStreamBytes (a null *bytes with size 0 for an empty one), E_NOINTERFACE for any
// other stream, E_INVALIDARG for a null argument. The outputs are null and 0 on failure.
HRESULT MemoryStreamBytes(IStream* stream, const BYTE** bytes, uint64_t* size);
